#include "photos/import_plan.h"

#include "folder/slideshow_folder.h"
#include "photos/import_photo.h"
#include "photos/photo_caption.h"
#include "photos/report_lines.h"
#include "photos/unreadable_photo.h"
#include "record/import_journal.h"
#include "text/atomic_file.h"
#include "text/error.h"
#include "text/path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString nameClash = QStringLiteral("un fichier du même nom existe déjà");
const QString folderClash = QStringLiteral("un dossier du même nom existe déjà");

QByteArray imagePath(const PhotoImport& import, const QString& name)
{
    return QFile::encodeName(joinPath(import.imageFolder, name));
}

// The longest file name the image folder takes, in bytes.
int maxNameBytes(const QString& imageFolder)
{
    for (const QString& folder : {imageFolder, QFileInfo(imageFolder).path()}) {
        const long max = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
        if (max > 0)
            return int(std::min(max, 4096L));
    }
    return 255;
}

QByteArray doublePath(const PhotoImport& import, const QString& name)
{
    return QFile::encodeName(joinPath(import.doubleFolder, name));
}

// Whether the image at `name` is still the very file an earlier import
// wrote. A name alone proves nothing: whatever took it after a crash may be
// the user's.
bool isStillOurs(const PhotoImport& import, const QString& name, const ImportedImage& image)
{
    return image.written.isSameFile(linkStampOf(imagePath(import, name)));
}

// The same for its image at twice the density.
bool isDoubleStillOurs(const PhotoImport& import, const QString& name, const FileStamp& written)
{
    return written.isSameFile(linkStampOf(doublePath(import, name)));
}

// Removes the image at twice the density of `name` when it is still the
// one written with `written`.
void removeDouble(const PhotoImport& import, const QString& name, const FileStamp& written)
{
    if (isDoubleStillOurs(import, name, written))
        ::unlink(doublePath(import, name).constData());
}

// Why a photo is not written over what holds its name.
QString clashWith(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) ? folderClash : nameClash;
}

// The earlier image that can stand for `photo` unchanged: made from the same
// original, unchanged since, in the same box, by the same conversion. Its
// own name is preferred, so that an unchanged folder moves nothing.
std::optional<QString> reusableImage(const PhotoImport& import, const PlannedPhoto& photo, const QSet<QString>& taken)
{
    std::optional<QString> found;
    for (auto image = import.record.imported.begin(); image != import.record.imported.end(); ++image) {
        const ImportedImage& earlier = image.value();
        if (taken.contains(image.key()) || !earlier.written.exists() ||
            earlier.originalFileName != photo.original.fileName || earlier.source != photo.source ||
            earlier.box != import.box || earlier.conversion != importConversion())
            continue;
        if (image.key() == photo.target)
            return image.key();
        if (!found)
            found = image.key();
    }
    return found;
}

QString cutToBytes(const QString& text, int maxBytes)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        if (text.left(at).toUtf8().size() > maxBytes)
            break;
        cut = at;
    }
    return text.left(cut);
}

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
        return nameClash;
    case EISDIR:
        return folderClash;
    case ENAMETOOLONG:
        return QStringLiteral("nom de fichier trop long");
    default:
        return QStringLiteral("écriture impossible (erreur %1)").arg(code);
    }
}

// What the preparation did to the image folder, for the record.
struct FolderChanges {
    QHash<QString, QByteArray> removed;    // stale images removed, with their originals' names
    QList<QPair<QString, QString>> renamed; // in the order they were done
};

// A kept image moves once its new name is free; a ring of images that take
// each other's names is broken through a temporary name. Each rename done is
// added to `renamed` as soon as it is.
void moveKeptImages(PhotoImport& import, QList<QPair<QString, QString>>& renamed)
{
    QList<QPair<QString, QString>> moves = import.moves;
    const auto rename = [&](const QString& from, const QString& to) {
        if (renameToFreeName(imagePath(import, from), imagePath(import, to)) != 0)
            throw unableToCreateFile(joinPath(import.imageFolder, to));
        ImportedImage image = import.record.imported.take(from);
        // Its image at twice the density goes with it at once, so that no
        // other photo's image ever has it. Held by a file the import did not
        // write, the new name is left to that file, and the image, which
        // would show another photo under its old one, is removed.
        if (image.doubleWritten.exists() && renameToFreeName(doublePath(import, from), doublePath(import, to)) != 0) {
            ::unlink(doublePath(import, from).constData());
            image.doubleWritten = {};
        }
        import.record.imported.insert(to, image);
        renamed.append({from, to});
    };
    int parked = 0;
    while (!moves.isEmpty()) {
        const auto free = std::find_if(moves.begin(), moves.end(), [&](const auto& move) {
            return !linkStampOf(imagePath(import, move.second)).exists();
        });
        if (free != moves.end()) {
            rename(free->first, free->second);
            moves.erase(free);
            continue;
        }
        // None is free: a move whose image holds another's target is parked
        // under a hidden name, which frees that target. When no image does,
        // the targets are held by files the import did not write (put there
        // since it was planned), and the moves cannot be made.
        const auto blocking = std::find_if(moves.begin(), moves.end(), [&](const auto& move) {
            return std::any_of(moves.begin(), moves.end(), [&](const auto& other) { return other.second == move.first; });
        });
        if (blocking == moves.end())
            throw unableToCreateFile(joinPath(import.imageFolder, moves.front().second));
        QString temporary;
        do
            temporary = QStringLiteral(".kelvora-move-%1").arg(++parked);
        while (linkStampOf(imagePath(import, temporary)).exists());
        rename(blocking->first, temporary);
        blocking->first = temporary;
    }
}

// Changes the record as it is on disk now as the preparation changed the
// folder: the import's own entries of the names it touched as it knows them,
// the captions as they are now, each following its image.
void recordChanges(const PhotoImport& import, const FolderChanges& changes)
{
    if (import.recordError)
        return;
    QSet<QString> touched(import.forgotten.begin(), import.forgotten.end());
    touched.unite(QSet<QString>(import.forgottenDoubles.begin(), import.forgottenDoubles.end()));
    for (auto removed = changes.removed.begin(); removed != changes.removed.end(); ++removed)
        touched.insert(removed.key());
    for (const auto& [from, to] : changes.renamed)
        touched.unite({from, to});
    updateRecord(import.slideshowFolder, [&](SlideshowRecord& record) {
        for (const QString& name : std::as_const(touched))
            if (import.record.imported.contains(name))
                record.imported.insert(name, import.record.imported.value(name));
            else
                record.imported.remove(name);
        // The caption of an image about to be converted again (its original
        // changed) goes to its new image.
        QHash<QByteArray, QString> captionOfOriginal;
        for (auto removed = changes.removed.begin(); removed != changes.removed.end(); ++removed)
            if (record.captions.contains(removed.key()))
                captionOfOriginal.insert(removed.value(), record.captions.take(removed.key()));
        // A caption follows its image, not its number.
        for (const auto& [from, to] : changes.renamed)
            if (record.captions.contains(from))
                record.captions.insert(to, record.captions.take(from));
            else
                record.captions.remove(to);
        for (const PlannedPhoto& photo : import.photos)
            if (photo.step == PlannedPhoto::Step::Convert && captionOfOriginal.contains(photo.original.fileName) &&
                !record.captions.contains(photo.target))
                record.captions.insert(photo.target, captionOfOriginal.value(photo.original.fileName));
    });
}

// Whether a kept photo is to get its image at twice the density: the
// modern presentation shows it, and the import wrote none that it still has.
bool lacksDouble(const PhotoImport& import, const PlannedPhoto& photo)
{
    return import.withDouble && !import.record.imported.value(photo.target).doubleWritten.exists();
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

QString importConversion()
{
    return QStringLiteral("jpeg q88 baseline, sRGB, upright, no metadata: 1");
}

QString importedName(int index, int count, const QString& original, int maxBytes)
{
    const int width = std::max(3, int(QString::number(count).size()));
    const qsizetype dot = original.lastIndexOf(u'.');
    const QString stem = dot < 0 ? original : original.left(dot);
    const QString number = QStringLiteral("%1-").arg(index + 1, width, 10, QChar(u'0'));
    const QString extension = QStringLiteral(".jpg");
    const int room = maxBytes - int(number.size() + extension.size());
    return number + cutToBytes(stem, room) + extension;
}

PhotoImport planPhotoImport(const QString& originalsFolder, const QString& slideshowFolder, bool withComments,
                            bool withDouble)
{
    PhotoImport import;
    import.originalsFolder = originalsFolder;
    import.slideshowFolder = slideshowFolder;
    import.imageFolder = imageFolderOf(slideshowFolder);
    import.box = importBox(withComments);
    import.doubleFolder = joinPath(slideshowFolder, doubleImageFolderName);
    import.withDouble = withDouble;
    import.budget = std::make_shared<DecodeBudget>(defaultDecodeBudget());
    const QString canonicalOriginals = QFileInfo(originalsFolder).canonicalFilePath();
    if (!canonicalOriginals.isEmpty() && canonicalOriginals == QFileInfo(import.imageFolder).canonicalFilePath()) {
        import.originalsAreImages = true;
        return import;
    }
    try {
        import.record = readRecord(slideshowFolder);
    } catch (const Error& error) {
        import.recordError = error.message();
    }
    // An image the record names that is no longer what the import wrote
    // (removed, or replaced by the user) is the user's now.
    // So is its image at twice the density; one still the import's goes
    // with an image that no longer is.
    for (auto image = import.record.imported.begin(); image != import.record.imported.end();) {
        const bool doubleOurs = isDoubleStillOurs(import, image.key(), image->doubleWritten);
        if (isStillOurs(import, image.key(), image.value())) {
            if (image->doubleWritten.exists() && !doubleOurs) {
                image->doubleWritten = {};
                import.forgottenDoubles.append(image.key());
            }
            ++image;
        } else {
            if (doubleOurs)
                import.orphanDoubles.insert(image.key(), image->doubleWritten);
            import.forgotten.append(image.key());
            image = import.record.imported.erase(image);
        }
    }

    const QList<Original> originals = listOriginals(originalsFolder);
    const int count = int(originals.size());
    const int maxBytes = maxNameBytes(import.imageFolder);
    QSet<QString> reused;
    for (int i = 0; i < count; ++i) {
        PlannedPhoto photo;
        photo.original = originals[i];
        photo.target = importedName(i, count, photo.original.name, maxBytes);
        photo.source = fileStampOf(originalPath(originalsFolder, photo.original));
        if (const std::optional<QString> earlier = reusableImage(import, photo, reused)) {
            reused.insert(*earlier);
            photo.step = PlannedPhoto::Step::Keep;
            if (*earlier != photo.target)
                import.moves.append({*earlier, photo.target});
        }
        import.photos.append(photo);
    }
    // A target held by a file the import did not write is left alone.
    for (PlannedPhoto& photo : import.photos) {
        if (import.record.imported.contains(photo.target) || !linkStampOf(imagePath(import, photo.target)).exists())
            continue;
        if (photo.step == PlannedPhoto::Step::Keep) {
            const auto move = std::find_if(import.moves.begin(), import.moves.end(),
                                           [&](const auto& m) { return m.second == photo.target; });
            reused.remove(move->first);
            import.moves.erase(move);
        }
        photo.step = PlannedPhoto::Step::Skip;
        photo.reason = clashWith(imagePath(import, photo.target));
    }
    for (auto image = import.record.imported.begin(); image != import.record.imported.end(); ++image)
        if (!reused.contains(image.key()))
            import.stale.append(image.key());
    return import;
}

void prepareImageFolder(PhotoImport& import)
{
    if (import.count() == 0)
        return;
    if (!QFileInfo(import.slideshowFolder).isDir())
        throw unableToCreateFile(recordPath(import.slideshowFolder));
    if (import.withDouble)
        QDir().mkdir(import.doubleFolder);
    FolderChanges changes;
    for (const QString& name : std::as_const(import.stale))
        if (::unlink(imagePath(import, name).constData()) == 0 || errno == ENOENT) {
            const ImportedImage image = import.record.imported.take(name);
            removeDouble(import, name, image.doubleWritten);
            changes.removed.insert(name, image.originalFileName);
        }
    for (auto orphan = import.orphanDoubles.begin(); orphan != import.orphanDoubles.end(); ++orphan)
        removeDouble(import, orphan.key(), orphan.value());
    std::exception_ptr failure;
    try {
        moveKeptImages(import, changes.renamed);
    } catch (...) {
        failure = std::current_exception();
    }
    // What was done is recorded, even when a move failed part way.
    recordChanges(import, changes);
    if (failure)
        std::rethrow_exception(failure);
}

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

void saveImportRecord(const PhotoImport& import)
{
    // An import that wrote nothing noted nothing, and the preparation wrote
    // what it changed.
    const bool wrote = std::any_of(import.photos.begin(), import.photos.end(), [&](const PlannedPhoto& photo) {
        return photo.step == PlannedPhoto::Step::Convert || (photo.step == PlannedPhoto::Step::Keep && lacksDouble(import, photo));
    });
    if (!wrote || import.recordError)
        return;
    updateRecord(import.slideshowFolder, [&](SlideshowRecord& record) {
        for (const PlannedPhoto& photo : import.photos) {
            const auto image = record.imported.find(photo.target);
            if (photo.step == PlannedPhoto::Step::Skip || image == record.imported.end())
                continue;
            if (photo.step == PlannedPhoto::Step::Convert &&
                !image->written.isSameFile(linkStampOf(imagePath(import, photo.target)))) {
                record.imported.erase(image);
                continue;
            }
            if (image->doubleWritten.exists() && !isDoubleStillOurs(import, photo.target, image->doubleWritten))
                image->doubleWritten = {};
        }
    });
}

void putImportOnDisk(const PhotoImport& import)
{
    if (import.count() == 0)
        return;
    QList<QByteArray> images{QFile::encodeName(recordPath(import.slideshowFolder))};
    for (const PlannedPhoto& photo : import.photos) {
        if (photo.step == PlannedPhoto::Step::Convert)
            images.append(imagePath(import, photo.target));
        if (photo.step == PlannedPhoto::Step::Convert || (photo.step == PlannedPhoto::Step::Keep && lacksDouble(import, photo)))
            if (import.withDouble)
                images.append(doublePath(import, photo.target));
    }
    QList<QByteArray> folders{QFile::encodeName(import.imageFolder), QFile::encodeName(import.slideshowFolder)};
    if (import.withDouble)
        folders.append(QFile::encodeName(import.doubleFolder));
    putOnDisk(images, folders);
}
