#include "tests/e2e/e2e_support.h"

#include "shell/combo.h"
#include "tests/shell/job_wait.h"
#include "tests/support/files.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// Long enough for every check and click on an automatic page to be done
// before the page moves on by itself, even on a busy machine.
constexpr int displaySeconds = 3;

const QString chromium = QStringLiteral("/usr/bin/chromium");

// The play script's exit code when the browser went away before the checks ended.
constexpr int browserLostCode = 3;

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
    if (QStandardPaths::findExecutable("node").isEmpty())
        GTEST_SKIP() << "node is not installed";
    if (!QFileInfo(chromium).isExecutable())
        GTEST_SKIP() << chromium.toStdString() << " is not installed";
    WindowTest::SetUp();
}

void BrowserTest::playInBrowser(const QJsonObject& expected)
{
    const QString expectationsFile = home.filePath("expected.json");
    writeBytes(expectationsFile, QJsonDocument(expected).toJson());
    // A browser that crashes under a loaded machine says nothing of the
    // slideshow: it is started once more, and only a second loss fails.
    QString lost;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QProcess node;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", home.path()); // the browser's profile, its downloads and its own files
        node.setProcessEnvironment(environment);
        node.setProcessChannelMode(QProcess::MergedChannels);
        node.start("node", {playScript(), expectationsFile});
        ASSERT_TRUE(node.waitForStarted(10000)) << node.errorString().toStdString();
        ASSERT_TRUE(node.waitForFinished(300000));
        const QString output = QString::fromUtf8(node.readAll());
        if (node.exitCode() == browserLostCode) {
            lost += output;
            continue;
        }
        EXPECT_EQ(node.exitCode(), 0) << output.toStdString();
        return;
    }
    ADD_FAILURE() << "the browser went away twice:\n" << lost.toStdString();
}
