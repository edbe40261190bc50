#include "photos/import_original.h"

#include "photos/import_photo.h"
#include "photos/photo_caption.h"
#include "photos/report_lines.h"
#include "photos/unreadable_photo.h"
#include "record/import_journal.h"
#include "text/atomic_file.h"
#include "text/error.h"
#include "text/path.h"

#include <QFile>

#include <cerrno>

namespace {

// A full disk, a folder that cannot be written or is gone: no other photo
// could be written either.
bool stopsTheImport(int code)
{
    return code == ENOSPC || code == EDQUOT || code == EROFS || code == EACCES || code == EPERM || code == ENOENT ||
           code == ENOTDIR || code == EIO;
}

// Why one image could not be written, for the report.
QString writeFailure(int code)
{
    switch (code) {
    case EEXIST:
        return nameClashReason;
    case EISDIR:
        return folderClashReason;
    case ENAMETOOLONG:
        return QStringLiteral("nom de fichier trop long");
    default:
        return QStringLiteral("écriture impossible (erreur %1)").arg(code);
    }
}

// The image at twice the density of `name`, written under a hidden name,
// unless a file has that name: the import did not write it (its own, when
// it had one there, is still the photo's), and it stays. None either when
// it cannot be written for a reason of its own: the photo goes without it.
// Throws FileWriteError for a full disk or a folder that cannot be written.
StagedFile stagedDouble(const PhotoImport& import, const QString& name, const QByteArray& bytes)
{
    const QString path = joinPath(import.doubleFolder, name);
    if (linkStampOf(QFile::encodeName(path)).exists())
        return {};
    try {
        StagedFile staged(path, bytes, Links::Replace);
        startWriteback(staged.hiddenPath());
        return staged;
    } catch (const FileWriteError& error) {
        if (stopsTheImport(error.code()))
            throw;
        return {};
    }
}

// Gives a staged image at twice the density its name unless a file took it
// meanwhile; whether it has it now.
// Throws FileWriteError for a folder that cannot be written.
bool putDoubleInPlace(StagedFile& staged)
{
    if (!staged.isWritten())
        return false;
    try {
        staged.putInPlaceIfFree();
        return true;
    } catch (const FileWriteError& error) {
        if (stopsTheImport(error.code()))
            throw;
        return false;
    }
}

// A kept photo: nothing to write, but its image at twice the density when
// it lacks one, made from its original, its image left as it is. A photo
// that cannot be decoded at that size again keeps its image alone.
ImportedPhoto keptPhoto(const PhotoImport& import, const PlannedPhoto& photo, const std::function<bool()>& cancelled)
{
    if (!lacksDouble(import, photo) || linkStampOf(doublePath(import, photo.target)).exists())
        return {};
    StagedFile staged;
    try {
        staged = stagedDouble(import, photo.target,
                              webJpeg(originalPath(import.originalsFolder, photo.original), doubleBox(import.box),
                                      *import.budget, cancelled));
    } catch (const UnreadablePhoto&) {
        return {};
    }
    if (!staged.isWritten())
        return {};
    ImportedImage image = import.record.imported.value(photo.target);
    image.doubleWritten = linkStampOf(staged.hiddenPath());
    noteImportedImage(import.slideshowFolder, photo.target, image, {});
    if (!putDoubleInPlace(staged))
        image.doubleWritten = {};
    return {{}, image};
}

} // namespace

ImportedPhoto importOriginal(const PhotoImport& import, int index, const std::function<bool()>& cancelled)
{
    const PlannedPhoto& photo = import.photos[index];
    switch (photo.step) {
    case PlannedPhoto::Step::Keep:
        return keptPhoto(import, photo, cancelled);
    case PlannedPhoto::Step::Skip:
        return {skippedPhotoLine(photo.original.name, photo.reason), {}};
    case PlannedPhoto::Step::Convert:
        break;
    }
    const auto writeFailed = [&](const FileWriteError& error) -> ImportedPhoto {
        if (stopsTheImport(error.code()))
            throw error;
        return {skippedPhotoLine(photo.original.name, writeFailure(error.code())), {}};
    };
    const QByteArray source = originalPath(import.originalsFolder, photo.original);
    const QString target = joinPath(import.imageFolder, photo.target);
    StagedFile staged, stagedTwice;
    try {
        if (import.withDouble) {
            const WebJpegPair pair = webJpegPair(source, import.box, *import.budget, cancelled);
            staged = StagedFile(target, pair.single, Links::Replace);
            stagedTwice = stagedDouble(import, photo.target, pair.twice);
        } else {
            staged = StagedFile(target, webJpeg(source, import.box, *import.budget, cancelled), Links::Replace);
        }
        // On disk while the next photos are converted, not all at the end.
        startWriteback(staged.hiddenPath());
    } catch (const UnreadablePhoto& unreadable) {
        return {skippedPhotoLine(photo.original.name, unreadable.message()), {}};
    } catch (const FileWriteError& error) {
        return writeFailed(error);
    }
    ImportedImage image{photo.original.name, photo.original.fileName, photo.source, import.box, importConversion(),
                        linkStampOf(staged.hiddenPath()), {}};
    if (stagedTwice.isWritten())
        image.doubleWritten = linkStampOf(stagedTwice.hiddenPath());
    if (!import.recordError)
        noteImportedImage(import.slideshowFolder, photo.target, image, photoCaption(source));
    try {
        staged.putInPlaceIfFree();
    } catch (const FileWriteError& error) {
        return writeFailed(error);
    }
    if (!putDoubleInPlace(stagedTwice))
        image.doubleWritten = {};
    return {{}, image};
}
