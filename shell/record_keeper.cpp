/*
 * Stands between the window and the record files; its state is the caption being edited, the
 * fields last shown or written, and the folders whose record could not be read. Reads go through
 * read() and writes through change(), and both refuse a folder in that set. editCaption() must
 * come before typed(), whose text waits for save().
 */
#include "shell/record_keeper.h"

#include "shell/error_dialog.h"
#include "text/error.h"

#include <QFileInfo>

std::optional<SlideshowRecord> RecordKeeper::read(const QString& folder)
{
    if (folder.isEmpty() || unreadable_.contains(folder))
        return std::nullopt;
    try {
        return readRecord(folder);
    } catch (const Error& error) {
        unreadable(folder, error.message());
        return std::nullopt;
    }
}

void RecordKeeper::unreadable(const QString& folder, const QString& message)
{
    if (unreadable_.contains(folder))
        return;
    // Noted before the dialog opens, so that a read made while it is shown finds the folder here
    // and raises no second error.
    unreadable_.insert(folder);
    showDefaultError(message);
}

void RecordKeeper::recheck(const QString& folder)
{
    unreadable_.remove(folder);
}

QString RecordKeeper::editCaption(const QString& folder, const QString& image)
{
    const std::optional<SlideshowRecord> record = read(folder);
    edited_ = Caption{folder, image, record ? record->captions.value(image) : QString()};
    return edited_->text;
}

void RecordKeeper::typed(const QString& caption)
{
    if (!edited_)
        return;
    edited_->text = caption;
    edited_->typed = true;
}

void RecordKeeper::fieldsShown(const QString& folder, const std::optional<SlideshowFields>& fields)
{
    fieldsKept_ = {folder, fields};
}

template <typename Change>
bool RecordKeeper::change(const QString& folder, bool create, Change change)
{
    // Only an unreadable record is dealt with here; other errors of updateRecord() go on to the
    // caller.
    if (unreadable_.contains(folder) || (!create && !QFileInfo::exists(recordPath(folder))))
        return false;
    try {
        return updateRecord(folder, change);
    } catch (const UnreadableRecord& error) {
        unreadable(folder, error.message());
        return false;
    }
}

void RecordKeeper::save(const QString& folder, const SlideshowFields& fields)
{
    // Fields kept for another folder say nothing about this one, so they count as changed.
    const bool fieldsChanged = !fieldsKept_ || fieldsKept_->first != folder || fieldsKept_->second != fields;
    bool fieldsWritten = false;
    if (edited_ && edited_->typed) {
        // A copy: showing an error may run the event loop, and with it a new selection.
        const Caption caption = *edited_;
        const bool withFields = fieldsChanged && caption.folder == folder;
        // A blank caption creates no record, but it still reaches an existing one, so a caption
        // can be emptied there.
        const bool blank = caption.text.trimmed().isEmpty();
        // A caption and fields for the same folder go out in a single write.
        const bool written = change(caption.folder, !blank, [&](SlideshowRecord& record) {
            setCaption(record, caption.image, caption.text);
            if (withFields)
                record.fields = fields;
        });
        // Written, or with nothing to write: either way it need not be tried again.
        if (edited_ && edited_->folder == caption.folder && edited_->image == caption.image
            && edited_->text == caption.text)
            edited_->typed = false;
        fieldsWritten = written && withFields;
    }
    // Still to do when no caption was typed, when it belongs to another folder, or when its write
    // did not happen.
    if (fieldsChanged && !fieldsWritten && change(folder, false, [&](SlideshowRecord& record) { record.fields = fields; }))
        fieldsWritten = true;
    // Fields that were not written keep differing from fieldsKept_, which is what makes the next
    // save try again.
    if (fieldsWritten)
        fieldsKept_ = {folder, fields};
}

void RecordKeeper::saveCreating(const QString& folder, const SlideshowFields& fields)
{
    if (change(folder, true, [&](SlideshowRecord& record) { record.fields = fields; }))
        fieldsKept_ = {folder, fields};
}

void RecordKeeper::archiveWritten(const QString& folder, const QString& name, const FileStamp& written)
{
    change(folder, true, [&](SlideshowRecord& record) { record.archives.insert(name, written); });
}
