#include "photos/import_plan.h"

#include "folder/slideshow_folder.h"
#include "photos/import_photo.h"
#include "photos/report_lines.h"
#include "text/atomic_file.h"
#include "text/error.h"
#include "text/path.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// Whether the image at `name` is still the very file an earlier import
// wrote. A name alone proves nothing: whatever took it after a crash may be
// the user's.
bool isStillOurs(const PhotoImport& import, const QString& name, const ImportedImage& image)
{
    return image.written.isSameFile(linkStampOf(imagePath(import, name)));
}

// Why a photo is not written over what holds its name.
QString clashWith(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) ? folderClashReason : nameClashReason;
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

QByteArray imagePath(const PhotoImport& import, const QString& name)
{
    return QFile::encodeName(joinPath(import.imageFolder, name));
}

QByteArray doublePath(const PhotoImport& import, const QString& name)
{
    return QFile::encodeName(joinPath(import.doubleFolder, name));
}

bool isDoubleStillOurs(const PhotoImport& import, const QString& name, const FileStamp& written)
{
    return written.isSameFile(linkStampOf(doublePath(import, name)));
}

bool lacksDouble(const PhotoImport& import, const PlannedPhoto& photo)
{
    return import.withDouble && !import.record.imported.value(photo.target).doubleWritten.exists();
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
