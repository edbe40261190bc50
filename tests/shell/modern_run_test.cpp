#include "tests/shell/job_wait.h"
#include "tests/shell/window_fixture.h"

#include "record/slideshow_record.h"
#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/memo.h"
#include "slides/modern/modern_show.h"
#include "slides/modern/overview_page.h"
#include "slides/modern/photo_page.h"
#include "slides/modern/photo_page_names.h"
#include "slides/modern/viewer_assets.h"
#include "slides/slide_report.h"
#include "tests/support/files.h"
#include "tests/support/qt_printers.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

// "Traiter les images" in the modern presentation: the photo pages, the
// overview, the shared script and style sheet and the thumbnails, instead of
// the classic pages.
class ModernRunTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        dir = openSlideshow("show é");
        form->CBPresentation->setCurrentIndex(1);
        emit form->CBPresentation->activated(1);
        ASSERT_TRUE(QDir().mkpath(dir + "/images_h1620"));
        for (const auto& [name, width, height] : pictures) {
            QImage image(width, height, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            ASSERT_TRUE(image.save(dir + "/images_h810/" + name, name.endsWith(".png") ? "PNG" : "JPG"));
        }
        writeBytes(dir + "/images_h1620/001-Château d'été.jpg", "2x");
        form->FileListBox1->reread();
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
    void run()
    {
        form->ButtonEtape3->click();
        waitForJob(*form);
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
    // The show the run must have written, as its composers make it.
    ModernShow expectedShow(bool narration, const QString& caption, const QString& publicAddress = {}) const
    {
        ModernShow show{form->EdTitre->text(), 7, narration, publicAddress};
        QStringList names;
        for (const auto& [name, width, height] : pictures)
            names << name;
        const QStringList pages = photoPageNames(names);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const auto& [name, width, height] = pictures[i];
            show.photos.append({name, pages[i], width, height, i == 0, i == 1 ? caption : QString()});
        }
        return show;
    }

    const QList<std::tuple<QString, int, int>> pictures{
        {"001-Château d'été.jpg", 1200, 810}, {"002-Tour.jpg", 540, 810}, {"003-Lac #1.png", 64, 48}};
    QString dir;
};

TEST_F(ModernRunTest, WritesThePagesTheComposersMakeAndNoClassicPage)
{
    SlideshowRecord record;
    setCaption(record, "002-Tour.jpg", "La tour\nau soir");
    writeRecord(dir, record);
    setSelectionIndex(form->CBCommentaires, 1);
    form->LEDuree->setText("7");
    run();

    const ModernShow show = expectedShow(true, "La tour\nau soir");
    EXPECT_EQ(folderEntries(dir), QStringList({".kelvora.json", "apercu.html", "chateau-d-ete.html", "images_h1620",
                                               "images_h810", "lac-1.html", "tour.html", "viewer.css", "viewer.js",
                                               "vignettes"}));
    for (qsizetype i = 0; i < show.photos.size(); ++i)
        EXPECT_EQ(readBytes(dir + "/" + show.photos[i].pageName), crlfBytes(photoPage(show, i)))
            << show.photos[i].pageName.toStdString();
    EXPECT_EQ(readBytes(dir + "/apercu.html"), crlfBytes(overviewPage(show)));
    EXPECT_EQ(memoLines(form->MemoEtape4), slideReport(dir, false))
        << "no advice to edit pages by hand for their comments";
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetEtape4);
    for (const ViewerAsset& asset : viewerAssets())
        EXPECT_EQ(readBytes(dir + "/" + asset.name), asset.bytes) << asset.name.toStdString();

    // Each thumbnail under its image's name, at the size the overview gives the browser.
    EXPECT_EQ(folderEntries(dir + "/vignettes"),
              QStringList({"001-Château d'été.jpg", "002-Tour.jpg", "003-Lac #1.png"}));
    const QSize thumbnails[] = {{474, 320}, {213, 320}, {64, 48}};
    for (int i = 0; i < 3; ++i) {
        const QString name = std::get<0>(pictures[i]);
        EXPECT_EQ(QImage(dir + "/vignettes/" + name).size(), thumbnails[i]) << name.toStdString();
    }
}

TEST_F(ModernRunTest, AShowWithoutNarrationLeavesTheCaptionsOffThePages)
{
    SlideshowRecord record;
    setCaption(record, "002-Tour.jpg", "La tour");
    writeRecord(dir, record);
    form->LEDuree->setText("7");
    run();
    const ModernShow show = expectedShow(false, "La tour");
    EXPECT_EQ(readBytes(dir + "/tour.html"), crlfBytes(photoPage(show, 1)));
    EXPECT_EQ(readBytes(dir + "/apercu.html"), crlfBytes(overviewPage(show)));
}

// With a public address every page carries the sharing tags under it.
TEST_F(ModernRunTest, ThePublicAddressGoesToEveryPage)
{
    form->LEDuree->setText("7");
    form->EdAdressePublique->setText(" https://photos.example.org/lac/ ");
    run();
    const ModernShow show = expectedShow(false, QString(), "https://photos.example.org/lac/");
    for (qsizetype i = 0; i < show.photos.size(); ++i)
        EXPECT_EQ(readBytes(dir + "/" + show.photos[i].pageName), crlfBytes(photoPage(show, i)))
            << show.photos[i].pageName.toStdString();
    const QByteArray overview = readBytes(dir + "/apercu.html");
    EXPECT_EQ(overview, crlfBytes(overviewPage(show)));
    EXPECT_TRUE(overview.contains("https://photos.example.org/lac/images_h810/001-Ch")) << overview.toStdString();
}

// Every page names every photo: a run that stops at a picture it cannot read
// writes none, and the pages of the run before stay as they were.
TEST_F(ModernRunTest, ARunThatStopsWritesNoPage)
{
    run();
    const QByteArray overview = readBytes(dir + "/apercu.html");
    const QByteArray first = readBytes(dir + "/chateau-d-ete.html");
    writeBytes(dir + "/images_h810/000-Début.jpg", "not a picture");
    form->FileListBox1->reread();
    form->ButtonEtape3->click();
    waitForJob(*form);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(readBytes(dir + "/apercu.html"), overview);
    EXPECT_EQ(readBytes(dir + "/chateau-d-ete.html"), first);
    EXPECT_FALSE(QFileInfo::exists(dir + "/debut.html"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/0-auto.html")) << "nor any classic page";
}

// Without a slideshow folder nothing is written anywhere: not in the
// folder the program runs in, which an empty folder text would name.
TEST_F(ModernRunTest, AnEmptyFolderTextWritesNothing)
{
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    const QStringList before = folderEntries(home.path());
    form->DirectoryEdit1->setText(QString());
    form->ButtonEtape3->click();
    waitForJob(*form);
    QDir::setCurrent(current);
    EXPECT_EQ(errors, QStringList{"Unable to create file \"/vignettes/001-Château d'été.jpg\".\r\rPress OK to ignore "
                                  "and risk data corruption.\rPress Cancel to kill the program."});
    EXPECT_EQ(folderEntries(home.path()), before);
}
