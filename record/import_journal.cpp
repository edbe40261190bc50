/*
 * Appends each imported image to a journal in the slideshow's folder, one small JSON record per
 * line, and merges those lines into a full record later. readJournal() returns the raw bytes and
 * applyJournal() works on them without touching the disk. A caller must save the merged record
 * before removeJournal(), or what was noted only there is lost.
 */
#include "record/import_journal.h"

#include "folder/slideshow_folder.h"
#include "record/record_lock.h"
#include "text/atomic_file.h"
#include "text/path.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray journalPath(const QString& slideshowFolder)
{
    return QFile::encodeName(joinPath(slideshowFolder, recordJournalName));
}

FileWriteError cannotWrite(const QString& slideshowFolder, int code)
{
    return FileWriteError(unableToCreateFile(recordPath(slideshowFolder)).message(), code);
}

} // namespace

void noteImportedImage(const QString& slideshowFolder, const QString& name, const ImportedImage& image,
                       const QString& caption)
{
    // Each line is a record of its own, of that one image. It starts on a
    // line of its own too, so that a line cut short by a crash before it
    // takes nothing with it.
    SlideshowRecord line;
    line.imported.insert(name, image);
    setCaption(line, name, caption);
    const QByteArray bytes = '\n' + line.toJson(QJsonDocument::Compact) + '\n';

    const RecordLock lock(slideshowFolder);
    // O_APPEND puts the line after what is already there, and O_NOFOLLOW makes the open fail if
    // the journal's name is a symbolic link.
    const int fd = ::open(journalPath(slideshowFolder).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                          0666);
    if (fd < 0)
        throw cannotWrite(slideshowFolder, errno);
    const ssize_t written = ::write(fd, bytes.constData(), std::size_t(bytes.size()));
    // Saved at once, as close() may change errno. A short write sets none, so it is reported as a
    // full disk.
    const int code = errno;
    ::close(fd);
    if (written != bytes.size())
        throw cannotWrite(slideshowFolder, written < 0 ? code : ENOSPC);
}

QByteArray readJournal(const QString& slideshowFolder)
{
    if (slideshowFolder.isEmpty())
        return {};
    QFile file(QFile::decodeName(journalPath(slideshowFolder)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void applyJournal(const QByteArray& journal, SlideshowRecord& record)
{
    qsizetype start = 0;
    // After a crash, "{A" followed by "\n{B}\n" gives a broken line that is skipped and a whole
    // one that is kept. Text after the last line break is not read.
    for (qsizetype end = journal.indexOf('\n'); end >= 0; start = end + 1, end = journal.indexOf('\n', start)) {
        if (end == start)
            continue;
        SlideshowRecord line;
        try {
            line = SlideshowRecord::fromJson(journal.mid(start, end - start));
        } catch (const Error&) {
            continue;
        }
        for (auto image = line.imported.begin(); image != line.imported.end(); ++image)
            record.imported.insert(image.key(), image.value());
        // Unlike images, where the last line wins, a caption already in the record stays, and so
        // does the first one found in the journal.
        for (auto caption = line.captions.begin(); caption != line.captions.end(); ++caption)
            if (!record.captions.contains(caption.key()))
                record.captions.insert(caption.key(), caption.value());
    }
}

void removeJournal(const QString& slideshowFolder)
{
    ::unlink(journalPath(slideshowFolder).constData());
}
