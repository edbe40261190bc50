/*
 * Merges a run's stamps into the slideshow's record, after first dropping, when the run was
 * complete, the entries it did not write along with their unchanged files.
 */
#include "slides/modern/modern_files.h"

#include "text/path.h"

#include <QFile>

#include <unistd.h>

void keepModernFiles(const QString& slideshowFolder, const WrittenFiles& written, bool complete)
{
    try {
        updateRecord(slideshowFolder, [&](SlideshowRecord& record) {
            if (complete) {
                for (auto file = record.modernFiles.begin(); file != record.modernFiles.end();) {
                    if (written.contains(file.key())) {
                        ++file;
                        continue;
                    }
                    const QByteArray path = QFile::encodeName(joinPath(slideshowFolder, file.key()));
                    if (file->isSameFile(linkStampOf(path)))
                        ::unlink(path.constData());
                    file = record.modernFiles.erase(file);
                }
            }
            // A name already recorded takes its new stamp here, so a later run compares the file
            // with its latest writing.
            record.modernFiles.insert(written);
        });
    } catch (const UnreadableRecord&) {
    }
}
