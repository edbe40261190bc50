#include "tests/e2e/e2e_support.h"

#include "tests/support/browser_play.h"

#include "shell/combo.h"
#include "tests/shell/job_wait.h"
#include "tests/support/browser_play.h"
#include "tests/support/files.h"

#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// Long enough for every check and click on an automatic page to be done
// before the page moves on by itself, even on a busy machine.
constexpr int displaySeconds = 3;

QString playScript()
{
    return QStringLiteral(KELVORA_TEST_DATA) + "/../e2e/play_slideshow.mjs";
}

} // namespace

void savePicture(const QString& path, const PictureFile& picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 90, 160));
    painter.fillRect(0, 0, picture.width / 2, picture.height / 2, QColor(220, 200, 60));
    painter.end();
    ASSERT_TRUE(image.save(path, path.endsWith(".png", Qt::CaseInsensitive) ? "PNG" : "JPG", 90));
}

void makeSlideshow(TForm1& form, const CoverInput& cover)
{
    form.EdTitre->setText(cover.title);
    form.EdSousTitre->setText(cover.subtitle);
    form.EdSignature->setText(cover.signature);
    setSelectionIndex(form.CBMode, cover.mode);
    emit form.CBMode->activated(cover.mode);
    form.ButtonMettreAJourIndex->click();
    form.ButtonEtape2->click();
    form.LEDuree->setText(QString::number(displaySeconds));
    form.ButtonEtape3->click();
    waitForJob(form);
}

QJsonObject expectations(const Playback& playback)
{
    QJsonArray images;
    for (const PictureFile& picture : playback.images)
        images.append(QJsonObject{{"name", picture.name}, {"width", picture.width}, {"height", picture.height}});
    return {
        {"folder", playback.folder},
        {"title", playback.cover.title},
        {"subtitleText", playback.subtitleText},
        {"signature", playback.cover.signature},
        {"withZip", playback.withZip},
        {"startMode", playback.cover.mode == 0 ? "auto" : "manu"},
        {"withComments", playback.withComments},
        {"delaySeconds", displaySeconds},
        {"images", images},
    };
}

void BrowserTest::SetUp()
{
    if (const QString why = browserMissing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    WindowTest::SetUp();
}

void BrowserTest::playInBrowser(const QJsonObject& expected)
{
    const QString expectationsFile = home.filePath("expected.json");
    writeBytes(expectationsFile, QJsonDocument(expected).toJson());
    // The browser's profile, its downloads and its own files in the home.
    runPlayScript(playScript(), expectationsFile, home.path());
}
