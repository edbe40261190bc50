#include "slides/modern/modern_run.h"

#include "folder/slideshow_folder.h"
#include "jobs/ordered_job.h"
#include "slides/modern/modern_files.h"
#include "slides/modern/modern_show.h"
#include "slides/modern/overview_page.h"
#include "slides/modern/photo_page.h"
#include "slides/modern/photo_page_names.h"
#include "slides/modern/thumbnail_jpeg.h"
#include "slides/modern/thumbnail_size.h"
#include "slides/modern/viewer_assets.h"
#include "text/atomic_file.h"
#include "text/error.h"
#include "text/path.h"
#include "text/text_page.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <memory>

namespace {

// One image as a worker leaves it: probed, its thumbnail written under a
// hidden name, and stamped, waiting for its turn.
struct ProbedPhoto {
    Picture picture;
    StagedFile thumbnail;
    FileStamp written;
};

// The picture reduced to `size` by Qt's reader, for a kind the probe does
// not reduce: the reader's own reduction lets a decoder skip what it does
// not need.
QImage readThumbnail(const QString& imagePath, const QSize& size)
{
    QImageReader reader(imagePath);
    reader.setAutoTransform(false); // the probe's width and height are those of the stored pixels
    reader.setScaledSize(size);
    const QImage image = reader.read();
    if (image.isNull())
        throw Error(QStringLiteral("Wrong image format"));
    return image;
}

// The thumbnail's bytes, in the kind its image's name says when Qt writes
// that kind, else PNG: the browser goes by the bytes, and the thumbnail
// keeps its image's name so that the overview names it as it names the photo.
QByteArray thumbnailBytes(const QString& imagePath, const QImage& image)
{
    QByteArray format = QFileInfo(imagePath).suffix().toLower().toLatin1();
    if (format == "jpg" || format == "jpeg")
        return jpegBytes(image);
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = "png";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format.constData()))
        throw Error(QStringLiteral("Stream write error"));
    return bytes;
}

QString thumbnailPath(const QString& imageName)
{
    return thumbnailFolderName + u'/' + imageName;
}

// A JPEG's thumbnail comes from the decoding that probes it; another
// kind's from a decoding of its own.
ProbedPhoto probePhoto(const SlideRun& run, int index)
{
    const QString path = childPath(run.imageFolder, run.names[index]);
    QImage reduced;
    ProbedPhoto photo{probePicture(path, thumbnailSize, reduced), {}, {}};
    if (reduced.isNull())
        reduced = readThumbnail(path, thumbnailSize(photo.picture.width, photo.picture.height));
    photo.thumbnail = StagedFile(slideshowFilePath(run.slideshowFolder, thumbnailPath(run.names[index])),
                                 thumbnailBytes(path, reduced));
    photo.written = linkStampOf(photo.thumbnail.hiddenPath());
    return photo;
}

// The photo pages, each stamped before it takes its name, then the overview
// and the shared script and style sheet, whose names no photo takes.
void writeShowPages(const QString& folder, const ModernShow& show, WrittenFiles& written)
{
    for (qsizetype i = 0; i < show.photos.size(); ++i) {
        const QString& name = show.photos[i].pageName;
        StagedFile page(slideshowFilePath(folder, name), textPageBytes(photoPage(show, i)));
        const FileStamp stamp = linkStampOf(page.hiddenPath());
        page.putInPlace();
        written.insert(name, stamp);
    }
    replaceFile(slideshowFilePath(folder, overviewPageName), textPageBytes(overviewPage(show)));
    for (const ViewerAsset& asset : viewerAssets())
        replaceFile(slideshowFilePath(folder, asset.name), asset.bytes);
}

} // namespace

JobRunner::Job modernGenerationJob(const JobRunner& runner, const ModernRun& run, PictureShown shown,
                                   std::function<void(const JobRunner::Result&)> finished)
{
    const SlideRun& slides = run.slides;
    // An empty folder text names no folder: nothing is made in the current
    // one, and the first thumbnail fails as a page of the classic run would.
    if (!slides.slideshowFolder.isEmpty())
        QDir(slides.slideshowFolder).mkdir(thumbnailFolderName);
    auto show = std::make_shared<ModernShow>();
    show->title = run.title;
    show->delaySeconds = slides.delay.toInt();
    show->narration = slides.withComments;
    show->publicAddress = run.publicAddress;
    const QStringList pages = photoPageNames(slides.names);
    auto written = std::make_shared<WrittenFiles>();
    JobRunner::Job job = orderedJob<ProbedPhoto>(
        runner, int(slides.names.size()), [slides](int index) { return probePhoto(slides, index); },
        [slides, pages, show, written, shown = std::move(shown)](int index, ProbedPhoto& photo) {
            shown(index, photo.picture);
            photo.thumbnail.putInPlace();
            written->insert(thumbnailPath(slides.names[index]), photo.written);
            const QString& name = slides.names[index];
            const bool hasDouble =
                QFileInfo(childPath(childPath(slides.slideshowFolder, doubleImageFolderName), name)).isFile();
            show->photos.append({name, pages[index], photo.picture.width, photo.picture.height, hasDouble,
                                 slides.captions.value(name)});
        },
        std::move(finished));
    // What was put in place goes into the record even when the run stopped:
    // a thumbnail it wrote is still the program's to remove later.
    job.closing = [dropUndelivered = std::move(job.closing), folder = slides.slideshowFolder, show, written,
                   count = slides.names.size()] {
        dropUndelivered();
        const bool complete = show->photos.size() == count;
        if (complete)
            writeShowPages(folder, *show, *written);
        if (!written->isEmpty())
            keepModernFiles(folder, *written, complete);
        flushFolder(folder);
    };
    return job;
}
