/*
 * Drives the step 3 run through the real form: pictures go into the images folder, FileListBox1
 * rereads it, ButtonEtape3 starts the job, and waitForJob has to return before results are read.
 * Success shows in the page bytes on disk, the report in MemoEtape4, the list moved to the
 * slideshow folder and the tab moved to step 4. Failure shows as one dialog text in errors, with
 * list, tab and report unchanged. Because success moves the list, a further run succeeds only once
 * it is pointed back at the pictures.
 */
#include "tests/shell/job_wait.h"
#include "tests/shell/window_fixture.h"

#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/memo.h"
#include "shell/picture_view.h"
#include "slides/slide_pages.h"
#include "tests/probe/picture_writer.h"
#include "tests/support/files.h"
#include "tests/support/temporary_root.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The comparison with errors is exact, so message must bring its own full stop; the two \r after
// it leave an empty line before the instructions.
QString dialogText(const QString& message)
{
    return message + "\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program.";
}

} // namespace

class RunStepTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The base makes form, which openSlideshow types into and clicks, so it has to run first.
        WindowTest::SetUp();
        dir = openSlideshow("show é");
        images = dir + "/images_h810";
    }
    // Puts the pictures in the image folder and re-reads the list, as Step 2 does.
    void addPictures(const QList<std::tuple<QString, int, int>>& pictures)
    {
        // A failed ASSERT_TRUE leaves this helper but not the test that called it, and skips the
        // reread below.
        for (const auto& [name, width, height] : pictures)
            ASSERT_TRUE(saveImage(images + "/" + name, solid({width, height}, Qt::darkCyan))) << name.toStdString();
        form->FileListBox1->reread();
    }
    QString dir, images;
};

TEST_F(RunStepTest, WritesBothPagesOfEveryImageThenReportsAndShowsStepFour)
{
    // Given out of order, yet pages are numbered by the sorted list: "01 é#.jpg" becomes page 0,
    // "02 b&c.png" page 1 and "03.png" page 2.
    addPictures({{"02 b&c.png", 300, 200}, {"01 é#.jpg", 1200, 810}, {"03.png", 20, 10}});
    setSelectionIndex(form->CBCommentaires, 1);
    // A leading space is accepted, and both the field and the automatic page keep it as typed; a
    // trailing one is refused, as the next test shows.
    form->LEDuree->setText(" 7");
    form->MemoEtape4->setPlainText("before");
    form->ButtonEtape3->click();
    waitForJob(*form);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QStringList names{"01 é#.jpg", "02 b&c.png", "03.png"};
    const QSize sizes[] = {{1200, 810}, {300, 200}, {20, 10}};
    for (int i = 0; i < 3; ++i) {
        const SlideImage image{i, 3, names[i], sizes[i].width(), sizes[i].height()};
        EXPECT_EQ(readBytes(dir + QString("/%1-auto.html").arg(i)), crlfBytes(automaticPage(image, " 7")));
        EXPECT_EQ(readBytes(dir + QString("/%1-manu.html").arg(i)), crlfBytes(manualPage(image, true)));
    }
    EXPECT_EQ(form->LEDuree->text(), " 7");
    // "before" stays on top because the report is appended; with it the memo holds nine lines.
    EXPECT_EQ(memoLines(form->MemoEtape4), QStringList({
                                               "before",
                                               "(*) Avec éditeur HTML (par exemple, \"NVU\", \"KompoZer\", ...), "
                                               "éditer les fichiers",
                                               "      \"" + dir + "/x-manu.html\" pour insérer des commentaires "
                                                              "dans la colonne de droite.",
                                               "",
                                               "(*) Tester le diaporama \"" + dir + "/index.html\".",
                                               "",
                                               "(*) Avec un gestionnaire FTP, télécharger sur le site distant le "
                                               "dossier",
                                               "      \"" + dir + "\".",
                                               "",
                                           }));
    EXPECT_EQ(form->FileListBox1->directory(), dir);
    EXPECT_EQ(form->FileListBox1->entries(),
              QStringList({"0-auto.html", "0-manu.html", "1-auto.html", "1-manu.html", "2-auto.html", "2-manu.html"}));
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetEtape4);
    // 20 x 10 is the size of "03.png", the last image of the run.
    EXPECT_EQ(form->Image1->picture().size(), QSize(20, 10));
    EXPECT_EQ(form->ProgressTache->text(), "3 / 3");

    // A second run walks the slideshow folder itself and stops at its first page.
    form->PageControl1->setCurrentWidget(form->TabSheetEtape3);
    form->ButtonEtape3->click();
    waitForJob(*form);
    EXPECT_EQ(errors, QStringList{dialogText("Unknown picture extension.")});
    // Still the nine lines of the first run: the failed one added nothing.
    EXPECT_EQ(memoLines(form->MemoEtape4).size(), 9);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetEtape3);
}

TEST_F(RunStepTest, AnUnreadableDisplayTimeBecomesFive)
{
    addPictures({{"a.png", 4, 4}});
    for (const char* typed : {"abc", "7 ", "-5", ""}) {
        form->LEDuree->setText(typed);
        form->ButtonEtape3->click();
        waitForJob(*form);
        EXPECT_EQ(form->LEDuree->text(), "5");
        EXPECT_TRUE(readBytes(dir + "/0-auto.html").contains("content=\"5; URL=index.html\""));
        // The successful run left the list on the slideshow folder, where the next pass would stop
        // at 0-auto.html as an unknown picture.
        form->FileListBox1->setDirectory(images);
    }
    // Nothing clears errors between passes, so this covers all four.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(RunStepTest, EmptyListStillReportsAndMovesOn)
{
    form->ButtonEtape3->click();
    waitForJob(*form);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(memoLines(form->MemoEtape4).size(), 5);
    EXPECT_EQ(form->FileListBox1->directory(), dir);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetEtape4);
    EXPECT_EQ(folderEntries(dir), QStringList{"images_h810"});
}

TEST_F(RunStepTest, FailuresStopAtTheImageAndLeaveListTabAndReportAlone)
{
    // The last case aims at "/0-auto.html", in the root of the file system, so the test goes no
    // further unless atTemporaryRoot() agrees.
    if (!atTemporaryRoot())
        return;
    const QStringList rootBefore = folderEntries("/");
    struct Case {
        const char* what;
        std::function<void()> arrange; // after the list was read
        QString message;
        QStringList pagesLeft; // in the slideshow folder, besides images_h810
    };
    // A regular file cannot contain a folder, so no page can be created below this path.
    const QString underFile = home.filePath("plain-file");
    writeBytes(underFile, "x");
    const Case cases[] = {
        {"a text file in the middle",
         [&] {
             // Sorts between 01.png and 03.png: image 0 already has its two pages when the run
             // stops at image 1.
             writeBytes(images + "/02.txt", "not a picture");
             form->FileListBox1->reread();
         },
         "Unknown picture extension.", {"0-auto.html", "0-manu.html"}},
        {"a file that vanished after the list was read",
         [&] {
             writeBytes(images + "/02.png", ""); // an empty picture: 0 x 0, no error
             form->FileListBox1->reread();
             // Removed after the reread, so the list still names it: images 0 and 1 get their four
             // pages, then opening image 2 fails.
             QFile::remove(images + "/03.png");
         },
         "Unable to open file \"" + images + "/03.png\".", {"0-auto.html", "0-manu.html", "1-auto.html",
                                                              "1-manu.html"}},
        {"a slideshow folder under a regular file",
         [&] { form->DirectoryEdit1->setText(underFile + "/show"); },
         "Unable to create file \"" + underFile + "/show/0-auto.html\".", {}},
        {"an empty slideshow folder", [&] { form->DirectoryEdit1->setText(""); },
         "Unable to create file \"/0-auto.html\".", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // QFile::remove does not delete folders, so images_h810 survives and is taken out of the
        // comparison below.
        for (const QString& name : folderEntries(dir))
            QFile::remove(dir + "/" + name);
        for (const QString& name : folderEntries(images))
            QFile::remove(images + "/" + name);
        // Undoes the folder typed by an earlier case, before arrange may type another.
        form->DirectoryEdit1->setText(dir);
        addPictures({{"01.png", 8, 8}, {"03.png", 8, 8}});
        c.arrange();
        errors.clear();
        form->MemoEtape4->clear();
        form->PageControl1->setCurrentWidget(form->TabSheetEtape3);
        form->ButtonEtape3->click();
        waitForJob(*form);
        EXPECT_EQ(errors, QStringList{dialogText(c.message)});
        QStringList left = folderEntries(dir);
        left.removeAll("images_h810");
        EXPECT_EQ(left, c.pagesLeft);
        // The next case relies on this too, since addPictures rereads whatever folder the list is
        // on.
        EXPECT_EQ(form->FileListBox1->directory(), images);
        EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetEtape3);
        EXPECT_TRUE(form->MemoEtape4->toPlainText().isEmpty());
    }
    EXPECT_EQ(folderEntries("/"), rootBefore);
}
