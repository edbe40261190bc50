// A slideshow of the modern presentation, written by its composers into a
// temporary folder, played in headless Chromium from file:// and from a
// static server on loopback.
#include "folder/slideshow_folder.h"

#include "tests/support/browser_play.h"
#include "tests/support/files.h"
#include "tests/support/modern_show_files.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A plain two-colour drawing, a size the screen shows it at.
void drawPicture(const QString& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height() / 2, QColor(220, 200, 60));
    painter.end();
    if (!image.save(path, "JPG", 90))
        throw std::runtime_error("cannot save " + path.toStdString());
}

// A narration of three photos: one with a caption of two lines, one
// without, whose name needs encoding, and one copied by hand, without a 2x
// image.
ModernShow threePhotos()
{
    ModernShow show{QStringLiteral("Château & lac"), 3, true};
    show.photos = {
        {QStringLiteral("001-Château d'été.jpg"), {}, 1200, 810, true, QStringLiteral("Le château\nvu du lac")},
        {QStringLiteral("002-Tour #1.jpg"), {}, 540, 810, true},
        {QStringLiteral("Quai 50%.jpg"), {}, 810, 810, false, QStringLiteral("Le quai")},
    };
    return show;
}

class ViewerInBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString why = browserMissing(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(QDir().mkdir(folder));
    }

    void play(QJsonObject expected)
    {
        expected.insert("folder", folder);
        const QString file = dir.filePath("expected.json");
        writeBytes(file, QJsonDocument(expected).toJson());
        runPlayScript(QStringLiteral(KELVORA_TEST_DATA "/../modern/play_viewer.mjs"), file, dir.path());
    }

    QTemporaryDir dir;
    const QString folder = dir.filePath("Diaporama d'été");
};

} // namespace

TEST_F(ViewerInBrowser, IsAccessibleFitsEveryScreenAndPlaysWithKeysTouchAndClock)
{
    ModernShow show = threePhotos();
    writeModernShow(folder, show, drawPicture);

    QJsonArray photos;
    for (const ModernPhoto& photo : std::as_const(show.photos))
        photos.append(QJsonObject{{"page", photo.pageName},
                                  {"image", photo.imageName},
                                  {"caption", show.narration ? photo.caption : QString()},
                                  {"double", photo.hasDouble}});
    play({{"delaySeconds", show.delaySeconds}, {"photos", photos}});
}

TEST_F(ViewerInBrowser, ALinkToAPhotoShowsItAfterAPhotoIsInsertedInFront)
{
    ModernShow show = threePhotos();
    writeModernShow(folder, show, drawPicture);
    const QList<ModernPhoto> before = show.photos;

    // The import numbers the photos again, the new one first; the one copied
    // by hand keeps its name.
    for (const QString& sub : {imageFolderName, doubleImageFolderName, thumbnailFolderName})
        ASSERT_TRUE(QDir(folder + u'/' + sub).removeRecursively());
    show.photos = {
        {QStringLiteral("001-Bateau.jpg"), {}, 1200, 810, true},
        {QStringLiteral("002-Château d'été.jpg"), {}, 1200, 810, true, before[0].caption},
        {QStringLiteral("003-Tour #1.jpg"), {}, 540, 810, true},
        before[2],
    };
    writeModernShow(folder, show, drawPicture);

    QJsonArray links;
    for (qsizetype i = 0; i < before.size(); ++i)
        links.append(QJsonObject{{"page", before[i].pageName},
                                 {"image", show.photos[i + 1].imageName},
                                 {"position", QStringLiteral("%1 / 4").arg(i + 2)}});
    play({{"deepLinks", links}});
}
