#include "photos/import_plan.h"

#include "folder/slideshow_folder.h"
#include "photos/import_photo.h"
#include "photos/photo_caption.h"
#include "photos/report_lines.h"
#include "photos/unreadable_photo.h"
#include "text/atomic_file.h"
#include "text/error.h"
#include "text/path.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

const QString nameClash = QStringLiteral("un fichier du même nom existe déjà");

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

// Whether the image at `name` is still the one an earlier import wrote: an
// image whose conversion was under way is known only by its name.
bool isStillOurs(const PhotoImport& import, const QString& name, const ImportedImage& image)
{
    const FileStamp now = linkStampOf(imagePath(import, name));
    return image.written.exists() ? now == image.written : now.exists();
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
    case EISDIR:
        return QStringLiteral("un dossier du même nom existe déjà");
    case ENAMETOOLONG:
        return QStringLiteral("nom de fichier trop long");
    default:
        return QStringLiteral("écriture impossible (erreur %1)").arg(code);
    }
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

PhotoImport planPhotoImport(const QString& originalsFolder, const QString& slideshowFolder, bool withComments)
{
    PhotoImport import;
    import.originalsFolder = originalsFolder;
    import.slideshowFolder = slideshowFolder;
    import.imageFolder = imageFolderOf(slideshowFolder);
    import.box = importBox(withComments);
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
    import.record.imported.removeIf([&](const auto& image) { return !isStillOurs(import, image.key(), image.value()); });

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
        photo.reason = nameClash;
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
    SlideshowRecord& record = import.record;
    // The caption of an image about to be converted again (its original
    // changed) goes to its new image.
    QHash<QByteArray, QString> captionOfOriginal;
    for (const QString& name : std::as_const(import.stale))
        if (record.captions.contains(name))
            captionOfOriginal.insert(record.imported.value(name).originalFileName, record.captions.value(name));
    for (const QString& name : std::as_const(import.stale))
        if (::unlink(imagePath(import, name).constData()) == 0 || errno == ENOENT) {
            record.imported.remove(name);
            record.captions.remove(name);
        }

    // A kept image moves once its new name is free; a ring of images that
    // take each other's names is broken through a temporary name.
    QList<QPair<QString, QString>> moves = import.moves;
    const auto rename = [&](const QString& from, const QString& to) {
        if (::rename(imagePath(import, from).constData(), imagePath(import, to).constData()) != 0)
            throw unableToCreateFile(joinPath(import.imageFolder, to));
        record.imported.insert(to, record.imported.take(from));
        // A caption follows its image, not its number.
        if (record.captions.contains(from))
            record.captions.insert(to, record.captions.take(from));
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
        QString temporary;
        do
            temporary = QStringLiteral(".kelvora-move-%1").arg(++parked);
        while (linkStampOf(imagePath(import, temporary)).exists());
        rename(moves.front().first, temporary);
        moves.front().first = temporary;
    }

    for (const PlannedPhoto& photo : std::as_const(import.photos))
        if (photo.step == PlannedPhoto::Step::Convert) {
            record.imported.insert(photo.target, {photo.original.name, photo.original.fileName, photo.source,
                                                  import.box, importConversion(), {}, {}});
            if (captionOfOriginal.contains(photo.original.fileName) && !record.captions.contains(photo.target))
                record.captions.insert(photo.target, captionOfOriginal.value(photo.original.fileName));
        }
    if (!import.recordError)
        writeRecord(import.slideshowFolder, record);
}

ImportedPhoto importOriginal(const PhotoImport& import, int index, const std::function<bool()>& cancelled)
{
    const PlannedPhoto& photo = import.photos[index];
    switch (photo.step) {
    case PlannedPhoto::Step::Keep:
        return {};
    case PlannedPhoto::Step::Skip:
        return {skippedPhotoLine(photo.original.name, photo.reason), {}, {}};
    case PlannedPhoto::Step::Convert:
        break;
    }
    const QString target = joinPath(import.imageFolder, photo.target);
    try {
        replaceFile(target,
                    webJpeg(originalPath(import.originalsFolder, photo.original), import.box, *import.budget, cancelled),
                    Links::Replace);
    } catch (const UnreadablePhoto& unreadable) {
        return {skippedPhotoLine(photo.original.name, unreadable.message()), {}, {}};
    } catch (const FileWriteError& error) {
        if (stopsTheImport(error.code()))
            throw;
        return {skippedPhotoLine(photo.original.name, writeFailure(error.code())), {}, {}};
    }
    ImportedImage image{photo.original.name, photo.original.fileName, photo.source, import.box, importConversion(),
                        linkStampOf(QFile::encodeName(target)), {}};
    return {{}, image, photoCaption(originalPath(import.originalsFolder, photo.original))};
}

void recordImportedPhoto(PhotoImport& import, int index, const ImportedPhoto& photo)
{
    const QString& target = import.photos[index].target;
    if (photo.image) {
        import.record.imported.insert(target, *photo.image);
        if (!import.record.captions.contains(target))
            setCaption(import.record, target, photo.caption);
    }
    else if (import.photos[index].step == PlannedPhoto::Step::Convert)
        import.record.imported.remove(target);
}

void saveImportRecord(PhotoImport& import)
{
    if (import.count() == 0 || import.recordError)
        return;
    import.record.imported.removeIf([&](const auto& image) {
        return !image.value().written.exists() && !linkStampOf(imagePath(import, image.key())).exists();
    });
    writeRecord(import.slideshowFolder, import.record);
}
