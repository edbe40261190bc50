/*
 * Lays a slideshow out on disk in one pass: the folders, then the pictures, then the pages, the
 * cover and the viewer's assets. Page names are derived from the image names and stored in the
 * caller's show first, because the pages are composed from that same show afterwards. A failure
 * met on the way throws and leaves what was already written in place.
 */
#include "tests/support/modern_show_files.h"

#include "folder/slideshow_folder.h"
#include "slides/modern/modern_cover.h"
#include "slides/modern/overview_page.h"
#include "slides/modern/photo_page.h"
#include "slides/modern/photo_page_names.h"
#include "slides/modern/thumbnail_size.h"
#include "slides/modern/viewer_assets.h"
#include "text/text_page.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

void writeModernShow(const QString& folder, ModernShow& show, const DrawPicture& draw)
{
    QStringList names;
    for (const ModernPhoto& photo : std::as_const(show.photos))
        names << photo.imageName;
    const QStringList pages = photoPageNames(names);
    // mkpath also succeeds on a folder that exists, so writing over an earlier show gets past this
    // step.
    for (const QString& sub : {imageFolderName, doubleImageFolderName, thumbnailFolderName})
        if (!QDir(folder).mkpath(sub))
            throw std::runtime_error("cannot make " + (folder + u'/' + sub).toStdString());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        ModernPhoto& photo = show.photos[i];
        photo.pageName = pages[i];
        const QSize size(photo.width, photo.height);
        draw(folder + u'/' + imageFolderName + u'/' + photo.imageName, size);
        // A photo of 1080 x 810 gets its double drawn at 2160 x 1620, under the same file name in
        // another folder.
        if (photo.hasDouble)
            draw(folder + u'/' + doubleImageFolderName + u'/' + photo.imageName, size * 2);
        draw(folder + u'/' + thumbnailFolderName + u'/' + photo.imageName, thumbnailSize(photo.width, photo.height));
    }
    // A loop of its own because photoPage takes the whole show: each photo's pageName is set
    // before the first page is composed.
    for (qsizetype i = 0; i < pages.size(); ++i)
        writeTextPage(folder + u'/' + pages[i], photoPage(show, i));
    writeTextPage(folder + u'/' + overviewPageName, overviewPage(show));
    const CoverFields fields{show.title, QStringLiteral("Léman<br>été 2025"), QStringLiteral("Chillon.zip"),
                             QStringLiteral("Anne-Sophie"), 0, 0};
    writeTextFile(folder + u'/' + coverPageName, updatedModernCoverText(modernCoverTemplateText(), fields, {}));
    for (const ViewerAsset& asset : viewerAssets()) {
        QFile file(folder + u'/' + asset.name);
        // A short write counts as a failure, like a file that does not open.
        if (!file.open(QIODevice::WriteOnly) || file.write(asset.bytes) != asset.bytes.size())
            throw std::runtime_error("cannot write " + file.fileName().toStdString());
    }
}
