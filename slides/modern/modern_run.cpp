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
#include <vector>

namespace {

// A file written under a hidden name and stamped, waiting to take its own.
struct StampedFile {
    StagedFile file;
    FileStamp written;
};

// One image as a worker leaves it: probed, its thumbnail and its page
// written, waiting for its turn.
struct ProbedPhoto {
    ModernPhoto photo;
    Picture picture;
    StampedFile thumbnail, page;
};

StampedFile stamped(const QString& path, const QByteArray& bytes)
{
    StagedFile file(path, bytes);
    const FileStamp written = linkStampOf(file.hiddenPath());
    return {std::move(file), written};
}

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
// kind's from a decoding of its own. The page is written as soon as the
// photo's size is known: `show` has every photo but for their sizes.
ProbedPhoto probePhoto(const SlideRun& run, const ModernShow& show, int index)
{
    const QString path = childPath(run.imageFolder, run.names[index]);
    ProbedPhoto probed{show.photos[index], probePicture(path, thumbnailSize), {}, {}};
    QImage reduced = probed.picture.reduced;
    if (reduced.isNull())
        reduced = readThumbnail(path, thumbnailSize(probed.picture.width, probed.picture.height));
    probed.thumbnail =
        stamped(slideshowFilePath(run.slideshowFolder, thumbnailPath(run.names[index])), thumbnailBytes(path, reduced));
    probed.photo.width = probed.picture.width;
    probed.photo.height = probed.picture.height;
    probed.page = stamped(slideshowFilePath(run.slideshowFolder, probed.photo.pageName),
                          textPageBytes(photoPage(show, index, probed.photo)));
    return probed;
}

// The photo pages take their names, then the overview and the shared
// script and style sheet are written, whose names no photo takes.
void writeShowPages(const QString& folder, const ModernShow& show, std::vector<StampedFile>& pages,
                    WrittenFiles& written)
{
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i].file.putInPlace();
        written.insert(show.photos[qsizetype(i)].pageName, pages[i].written);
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
    // Every photo but for its size, which its probe gives: what the workers
    // read, and the run never changes.
    auto outline = std::make_shared<ModernShow>();
    outline->title = run.title;
    outline->delaySeconds = slides.delay.toInt();
    outline->narration = slides.withComments;
    outline->publicAddress = run.publicAddress;
    const QStringList pageNames = photoPageNames(slides.names);
    const QString doubles = childPath(slides.slideshowFolder, doubleImageFolderName);
    for (qsizetype i = 0; i < slides.names.size(); ++i) {
        const QString& name = slides.names[i];
        outline->photos.append(
            {name, pageNames[i], 0, 0, QFileInfo(childPath(doubles, name)).isFile(), slides.captions.value(name)});
    }
    // What the deliveries gather, in list order, for the closing step.
    struct Delivered {
        ModernShow show;
        std::vector<StampedFile> pages;
        WrittenFiles written;
    };
    auto delivered = std::make_shared<Delivered>();
    delivered->show = *outline;
    delivered->show.photos.clear();
    JobRunner::Job job = orderedJob<ProbedPhoto>(
        runner, int(slides.names.size()),
        [slides, outline = std::shared_ptr<const ModernShow>(outline)](int index) {
            return probePhoto(slides, *outline, index);
        },
        [slides, delivered, shown = std::move(shown)](int index, ProbedPhoto& probed) {
            shown(index, probed.picture);
            probed.thumbnail.file.putInPlace();
            delivered->written.insert(thumbnailPath(slides.names[index]), probed.thumbnail.written);
            delivered->show.photos.append(probed.photo);
            delivered->pages.push_back(std::move(probed.page));
        },
        std::move(finished));
    // What was put in place goes into the record even when the run stopped:
    // a thumbnail it wrote is still the program's to remove later. The
    // pages written ahead of a stop are removed unseen. The thumbnails and
    // the pages' bytes go to disk while the pages take their names.
    job.closing = [dropUndelivered = std::move(job.closing), folder = slides.slideshowFolder, delivered,
                   count = slides.names.size()] {
        dropUndelivered();
        flushFolderWhile(folder, [&] {
            const bool complete = delivered->show.photos.size() == count;
            if (complete)
                writeShowPages(folder, delivered->show, delivered->pages, delivered->written);
            delivered->pages.clear();
            if (!delivered->written.isEmpty())
                keepModernFiles(folder, delivered->written, complete);
        });
    };
    return job;
}
