// A slideshow of the modern presentation, written by its composers into a
// temporary folder, played in headless Chromium from file://.
#include "folder/slideshow_folder.h"
#include "slides/modern/modern_cover.h"
#include "slides/modern/overview_page.h"
#include "slides/modern/photo_page.h"
#include "slides/modern/photo_page_names.h"
#include "slides/modern/thumbnail_size.h"
#include "slides/modern/viewer_assets.h"
#include "text/text_page.h"

#include "tests/support/browser_play.h"
#include "tests/support/files.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A plain two-colour drawing, a size the screen shows it at.
void savePicture(const QString& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height() / 2, QColor(220, 200, 60));
    painter.end();
    ASSERT_TRUE(image.save(path, "JPG", 90));
}

// Every file of a show of `show.photos` into `folder`: the images at both
// densities and as thumbnails, the pages, the cover and the assets.
void writeShow(const QString& folder, ModernShow& show)
{
    QStringList names;
    for (const ModernPhoto& photo : std::as_const(show.photos))
        names << photo.imageName;
    const QStringList pages = photoPageNames(names);
    for (const QString& sub : {imageFolderName, doubleImageFolderName, thumbnailFolderName})
        ASSERT_TRUE(QDir(folder).mkdir(sub));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        ModernPhoto& photo = show.photos[i];
        photo.pageName = pages[i];
        const QSize size(photo.width, photo.height);
        savePicture(folder + u'/' + imageFolderName + u'/' + photo.imageName, size);
        savePicture(folder + u'/' + doubleImageFolderName + u'/' + photo.imageName, size * 2);
        savePicture(folder + u'/' + thumbnailFolderName + u'/' + photo.imageName,
                    thumbnailSize(photo.width, photo.height));
    }
    for (qsizetype i = 0; i < pages.size(); ++i)
        writeTextPage(folder + u'/' + pages[i], photoPage(show, i));
    writeTextPage(folder + u'/' + overviewPageName, overviewPage(show));
    const CoverFields fields{show.title, QStringLiteral("Léman<br>été 2025"), QStringLiteral("Chillon.zip"),
                             QStringLiteral("Anne-Sophie"), 0, 0};
    writeTextFile(folder + u'/' + coverPageName, updatedModernCoverText(modernCoverTemplateText(), fields, {}));
    for (const ViewerAsset& asset : viewerAssets())
        writeBytes(folder + u'/' + asset.name, asset.bytes);
}

} // namespace

TEST(ViewerInBrowser, IsAccessibleFitsAPhoneAndPlaysWithKeysAndButtons)
{
    if (const QString why = browserMissing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();

    QTemporaryDir dir;
    const QString folder = dir.filePath("Diaporama d'été");
    ASSERT_TRUE(QDir().mkdir(folder));
    ModernShow show{QStringLiteral("Château & lac"), 3, true};
    show.photos = {
        {QStringLiteral("001-Château d'été.jpg"), {}, 1200, 810, true, QStringLiteral("Le château\nvu du lac")},
        {QStringLiteral("002-Tour #1.jpg"), {}, 540, 810, true},
        {QStringLiteral("Quai 50%.jpg"), {}, 810, 810, false, QStringLiteral("Le quai")},
    };
    writeShow(folder, show);

    QJsonArray pages;
    for (const ModernPhoto& photo : std::as_const(show.photos))
        pages.append(photo.pageName);
    const QString expectations = dir.filePath("expected.json");
    writeBytes(expectations,
               QJsonDocument(QJsonObject{{"folder", folder}, {"delaySeconds", show.delaySeconds}, {"pages", pages}})
                   .toJson());
    runPlayScript(QStringLiteral(KELVORA_TEST_DATA "/../modern/play_viewer.mjs"), expectations, dir.path());
}
