#pragma once

#include "record/slideshow_record.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// What the window keeps in the slideshows' records: the caption being typed
// for one image and the window's fields. It writes a record only when what
// it keeps there changed, and creates one only for a caption, so that a
// slideshow nobody wrote a caption for gets no file it did not have. A
// record that cannot be read is never written: its error is shown once,
// and the window works without it until the folder is opened again.
class RecordKeeper {
public:
    // The record of `folder`, or none when the folder text is empty or the
    // record cannot be read (its error is then shown, once for the folder).
    std::optional<SlideshowRecord> read(const QString& folder);
    // Shows the error of `folder`'s record that another part of the program
    // met, unless it was already shown; nothing is written there from now on.
    void unreadable(const QString& folder, const QString& message);
    // Forgets that `folder`'s record could not be read: the next read tries again.
    void recheck(const QString& folder);

    // Starts editing the caption of `image` (a file name in "{folder}/images_h810")
    // and returns the caption its record holds.
    QString editCaption(const QString& folder, const QString& image);
    // Stops editing: nothing is selected, or nothing that has a caption.
    void stopEditing() { edited_.reset(); }
    bool editing() const { return edited_.has_value(); }
    bool editing(const QString& folder, const QString& image) const
    {
        return edited_ && edited_->folder == folder && edited_->image == image;
    }
    // What the user typed for the image being edited.
    void typed(const QString& caption);

    // The fields `folder`'s record holds, as the window now shows them, so
    // that they are not written again until they change.
    void fieldsShown(const QString& folder, const std::optional<SlideshowFields>& fields);

    // Writes the typed caption into its slideshow's record, and `fields` into
    // `folder`'s record when it has one, each only when it changed since
    // last written or read. Throws the errors of updateRecord(); what could
    // not be written is tried again at the next save.
    void save(const QString& folder, const SlideshowFields& fields);
    // Writes `fields` into `folder`'s record at once, creating the record if
    // need be: for an answer the user must not be asked for again.
    void saveCreating(const QString& folder, const SlideshowFields& fields);

    // Notes in `folder`'s record, made when there is none, the ZIP of the
    // originals just written as `name`, so that it is replaced without a question.
    void archiveWritten(const QString& folder, const QString& name, const FileStamp& written);

private:
    struct Caption {
        QString folder, image, text;
        bool typed = false;
    };
    // Changes `folder`'s record as it is on disk (updateRecord()), so that
    // what another window or an import wrote there stays; a missing record
    // is created only when `create` is true. Whether it was written.
    template <typename Change>
    bool change(const QString& folder, bool create, Change change);

    QSet<QString> unreadable_;
    std::optional<Caption> edited_;
    std::optional<std::pair<QString, std::optional<SlideshowFields>>> fieldsKept_;
};
