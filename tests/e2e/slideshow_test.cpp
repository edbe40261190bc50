// From an empty folder to a slideshow played in a browser: the real window
// goes through Steps 1, 2 and 3, then Chromium follows every link.
#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/error_dialog.h"
#include "shell/igu.h"
#include "tests/shell/job_wait.h"
#include "tests/support/files.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Options {
    int zip;       // CBZIP index
    int comments;  // CBCommentaires index
    int mode;      // CBMode index, set after the comments choice proposed one
};

// Long enough for every check and click on an automatic page to be done
// before the page moves on by itself, even on a busy machine.
constexpr int displaySeconds = 3;

struct PictureFile {
    QString name;
    int width;
    int height;
};

const PictureFile pictures[] = {
    {"01 lac é.jpg", 1200, 810}, {"02 #1 100%.png", 810, 810}, {"03 A&B.jpg", 400, 600},
    {"04 l'été.png", 64, 48},
};

void savePicture(const QString& path, const PictureFile& picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 90, 160));
    painter.fillRect(0, 0, picture.width / 2, picture.height / 2, QColor(220, 200, 60));
    painter.end();
    ASSERT_TRUE(image.save(path, path.endsWith(".png") ? "PNG" : "JPG", 90));
}

QString playScript()
{
    return QStringLiteral(KELVORA_TEST_DATA) + "/../e2e/play_slideshow.mjs";
}

} // namespace

class SlideshowInBrowser : public ::testing::TestWithParam<Options> {};

TEST_P(SlideshowInBrowser, EveryPageShowsItsPictureAndEveryLinkLeadsWhereItShould)
{
    const Options options = GetParam();
    QTemporaryDir home;
    qputenv("USERPROFILE", home.path().toUtf8());
    QStringList errors;
    setErrorDialogHook([&](const QString& text) { errors << text; });
    TForm1 form;

    const QString folder = home.filePath("Diaporama d'été");
    form.DirectoryEdit1->setText(folder);
    setSelectionIndex(form.CBZIP, options.zip);
    emit form.CBZIP->activated(options.zip);
    setSelectionIndex(form.CBCommentaires, options.comments);
    emit form.CBCommentaires->activated(options.comments);
    form.ButtonEtape1->click();
    for (const PictureFile& picture : pictures)
        savePicture(folder + "/images_h810/" + picture.name, picture);

    form.EdTitre->setText("Château & lac");
    form.EdSousTitre->setText("Léman<br>été 2025");
    form.EdSignature->setText("Anne-Sophie");
    setSelectionIndex(form.CBMode, options.mode);
    emit form.CBMode->activated(options.mode);
    form.ButtonMettreAJourIndex->click();
    form.ButtonEtape2->click();
    form.LEDuree->setText(QString::number(displaySeconds));
    form.ButtonEtape3->click();
    waitForJob(form);
    setErrorDialogHook({});
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    QJsonArray images;
    for (const PictureFile& picture : pictures)
        images.append(QJsonObject{{"name", picture.name}, {"width", picture.width}, {"height", picture.height}});
    const QJsonObject expected{
        {"folder", folder},
        {"title", "Château & lac"},
        {"subtitleText", "Léman\nété 2025"},
        {"signature", "Anne-Sophie"},
        {"withZip", options.zip == 0},
        {"startMode", options.mode == 0 ? "auto" : "manu"},
        {"withComments", options.comments == 1},
        {"delaySeconds", displaySeconds},
        {"images", images},
    };
    const QString expectations = home.filePath("expected.json");
    writeBytes(expectations, QJsonDocument(expected).toJson());

    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", home.path()); // the browser's profile and its own files
    node.setProcessEnvironment(environment);
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start("node", {playScript(), expectations});
    ASSERT_TRUE(node.waitForStarted(10000)) << "node is not installed";
    ASSERT_TRUE(node.waitForFinished(300000));
    EXPECT_EQ(node.exitCode(), 0) << node.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Options, SlideshowInBrowser,
                         ::testing::Values(Options{0, 0, 0},  // ZIP, slideshow, automatic start
                                           Options{1, 1, 1},  // no ZIP, narration, manual start
                                           Options{0, 1, 0}), // narration started automatically
                         [](const ::testing::TestParamInfo<Options>& test) {
                             const Options& o = test.param;
                             return std::string(o.zip == 0 ? "Zip" : "NoZip") + (o.comments == 1 ? "Narration" : "Slideshow")
                                    + (o.mode == 0 ? "Automatic" : "Manual");
                         });
