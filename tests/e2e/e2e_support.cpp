/*
 * Drives the window through Steps 2 and 3 as a user would, then describes the expected slideshow
 * as JSON for a script that plays it in a browser. The display time typed into the form and the
 * one sent to the script are the same constant, so they cannot drift apart. The window must
 * already have its folder from Step 1 when makeSlideshow() is called.
 */
#include "tests/e2e/e2e_support.h"

#include "tests/support/browser_play.h"

#include "shell/combo.h"
#include "tests/probe/picture_writer.h"
#include "tests/shell/job_wait.h"
#include "tests/support/browser_play.h"
#include "tests/support/files.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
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

QImage drawing(const PictureFile& picture)
{
    return halves({picture.width, picture.height}, qRgb(220, 200, 60), qRgb(40, 90, 160));
}

void makeSlideshow(TForm1& form, const CoverInput& cover)
{
    form.EdTitre->setText(cover.title);
    form.EdSousTitre->setText(cover.subtitle);
    form.EdSignature->setText(cover.signature);
    setSelectionIndex(form.CBMode, cover.mode);
    // Selecting an entry from code does not make a QComboBox emit `activated`, so the signal is
    // sent by hand for the form to react as to a user's choice.
    emit form.CBMode->activated(cover.mode);
    form.ButtonMettreAJourIndex->click();
    form.ButtonEtape2->click();
    form.LEDuree->setText(QString::number(displaySeconds));
    form.ButtonEtape3->click();
    // The pages are written by a job that outlives the click, so the caller may look at the folder
    // only after this wait.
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
    // The skip returns from SetUp at once, so no window is made where the browser is missing.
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
