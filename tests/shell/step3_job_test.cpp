/*
 * Starts the page writing of step 3 as a job and steps in while it runs, by a cancel, a bad
 * picture or a closed window. onProgress() arms an action for a chosen progress value, the click
 * on ButtonEtape3 starts the job and waitForJob() returns control to the test once it is over.
 * expectPagesUpTo() then compares the folder with pages built directly by automaticPage() and
 * manualPage(). The word "report" in MemoEtape4 serves as a marker that a stopped run must leave
 * alone.
 */
#include "tests/shell/job_wait.h"
#include "tests/shell/window_fixture.h"

#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/memo.h"
#include "slides/slide_pages.h"
#include "tests/probe/picture_writer.h"
#include "tests/support/files.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>

// Step 3 as a job: the window answers while it runs, "Annuler" and closing
// the window stop it between two images.
class RunJobTest : public WindowTest {
protected:
    // Large enough for the stop points used below, at most image 21, to lie well inside the run.
    static constexpr int count = 40;

    void SetUp() override
    {
        WindowTest::SetUp();
        dir = openSlideshow("show");
        images = dir + "/images_h810";
        const QImage image = solid({64, 48}, Qt::darkRed);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(saveImage(images + QString::asprintf("/%02d.jpg", i), image));
        // The pictures were written after the slideshow was opened, so the list has to be read
        // again before a run can find them.
        form->FileListBox1->reread();
        form->MemoEtape4->setPlainText("report");
    }

    // Calls `act` once, when the progress bar first reaches `at`: inside the
    // delivery of that image, before its pages are written.
    void onProgress(int at, std::function<void()> act)
    {
        // The connection lasts as long as the form, so a later run passes the same value again;
        // the done flag keeps the action from firing twice. isRunning() leaves out changes of the
        // bar outside a run. Actions capture locals of the test by reference, so the test must
        // wait for the job before it returns.
        QObject::connect(form->ProgressTache, &QProgressBar::valueChanged, form.get(),
                         [this, at, act = std::move(act), done = false](int value) mutable {
                             if (value == at && form->jobs().isRunning() && !done) {
                                 done = true;
                                 act();
                             }
                         });
    }

    QByteArray expectedPage(int index, bool automatic) const
    {
        // Size and name repeat what SetUp() saved, and "5" is the starting text of LEDuree, which
        // no test here changes. A change to one of them must be made in both places.
        const SlideImage image{index, count, QString::asprintf("%02d.jpg", index), 64, 48};
        return crlfBytes(automatic ? automaticPage(image, "5") : manualPage(image, false));
    }

    // The pages in the folder are exactly those of images 0 to written - 1, each whole.
    void expectPagesUpTo(int written) const
    {
        QStringList expected{"images_h810"};
        for (int i = 0; i < written; ++i)
            expected << QString("%1-auto.html").arg(i) << QString("%1-manu.html").arg(i);
        // Sorted as text, so "10-auto.html" comes before "2-auto.html", to match the order of
        // folderEntries().
        expected.sort();
        EXPECT_EQ(folderEntries(dir), expected);
        for (int i = 0; i < written; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(readBytes(dir + QString("/%1-auto.html").arg(i)), expectedPage(i, true));
            EXPECT_EQ(readBytes(dir + QString("/%1-manu.html").arg(i)), expectedPage(i, false));
        }
    }

    QString dir, images;
};

TEST_F(RunJobTest, LocksWhatTheRunReadsAndCancelKeepsThePagesBeforeTheStopPoint)
{
    setSelectionIndex(form->CBZIP, 1);
    emit form->CBZIP->activated(1); // "Sans ZIP": the ZIP name is disabled before the run
    // These controls are checked twice: each must be disabled during the run and enabled again
    // after it.
    QWidget* const locked[] = {form->ButtonEtape1,   form->ButtonImporter, form->DirectoryEdit1, form->DirectoryEdit2,
                               form->CBZIP,          form->CBCommentaires, form->CBPresentation, form->EdTitre,
                               form->EdSousTitre,    form->CBMode,         form->EdSignature,
                               form->ButtonMettreAJourIndex, form->ButtonEtape2, form->MemoIndexHTML,
                               form->LEDuree,        form->ButtonEtape3};
    QStringList enabledDuringRun;
    bool cancelEnabled = false;
    // Value 12 belongs to the image with index 12, the thirteenth. Its pages are still written
    // after the click, so images 0 to 12 are complete and the bar shows 13 of 40.
    onProgress(12, [&] {
        // The names are gathered here and judged after the job, so one failure message lists every
        // control left open.
        for (QWidget* control : locked)
            if (control->isEnabled())
                enabledDuringRun << control->objectName();
        if (form->EdFilenameZip->isEnabled() || form->ButtonCreerZip->isEnabled())
            enabledDuringRun << "ZIP name";
        cancelEnabled = form->ButtonAnnuler->isEnabled();
        form->ButtonAnnuler->click();
    });
    EXPECT_FALSE(form->ButtonAnnuler->isEnabled());
    form->PageControl1->setCurrentWidget(form->TabSheetEtape3);
    form->ButtonEtape3->click();
    waitForJob(*form);

    EXPECT_TRUE(enabledDuringRun.isEmpty()) << enabledDuringRun.join(", ").toStdString();
    EXPECT_TRUE(cancelEnabled);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    expectPagesUpTo(13); // the image being written when "Annuler" came gets both its pages
    EXPECT_EQ(form->ProgressTache->text(), "Annulé: 13 / 40");
    EXPECT_EQ(memoLines(form->MemoEtape4), QStringList{"report"});
    EXPECT_EQ(form->FileListBox1->directory(), images);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetEtape3);
    for (QWidget* control : locked)
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    // Unlocking restores the state each control had before the run. Enabling them all would make
    // the ZIP name editable under "Sans ZIP".
    EXPECT_FALSE(form->EdFilenameZip->isEnabled()) << "the option's own state comes back";
    EXPECT_FALSE(form->ButtonCreerZip->isEnabled());
    EXPECT_FALSE(form->ButtonAnnuler->isEnabled());

    // A second run after the cancel writes every page and reports.
    form->ButtonEtape3->click();
    waitForJob(*form);
    EXPECT_TRUE(errors.isEmpty());
    // The second run starts from image 0 again, over the 13 pairs of pages left by the first.
    expectPagesUpTo(count);
    EXPECT_EQ(form->ProgressTache->text(), "40 / 40");
    EXPECT_EQ(memoLines(form->MemoEtape4).size(), 6);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetEtape4);
}

TEST_F(RunJobTest, AnErrorAfterACancelledRunStillStopsAtItsImage)
{
    // Leaves the pages of images 0 to 3. The next run must get past this point, which shows that
    // the cancel does not carry over to it.
    onProgress(3, [&] { form->ButtonAnnuler->click(); });
    form->ButtonEtape3->click();
    waitForJob(*form);
    expectPagesUpTo(4);

    writeBytes(images + "/20.jpg", "");         // an empty picture: 0 x 0, no error
    QFile::remove(images + "/21.jpg");
    writeBytes(images + "/21.txt", "no picture"); // in its place in the list
    // Without this the list would still name 21.jpg, and the run would not meet the file with the
    // unknown extension.
    form->FileListBox1->reread();
    form->ButtonEtape3->click();
    waitForJob(*form);
    EXPECT_EQ(errors, QStringList{"Unknown picture extension.\r\rPress OK to ignore and risk data corruption.\r"
                                  "Press Cancel to kill the program."});
    QStringList pages = folderEntries(dir);
    // The empty picture just before the failing one still gets its page, so the run stopped at
    // image 21 and not earlier.
    EXPECT_TRUE(pages.contains("20-manu.html"));
    EXPECT_FALSE(pages.contains("21-auto.html"));
    EXPECT_FALSE(pages.contains("22-auto.html")) << "no page of an image after the failing one";
    EXPECT_EQ(memoLines(form->MemoEtape4), QStringList{"report"});
    EXPECT_TRUE(form->ButtonEtape3->isEnabled());
}

TEST_F(RunJobTest, ClosingTheWindowMidRunCancelsWaitsAndLeavesNoStrayFile)
{
    int written = -1;
    // The zero timer moves the close out of the progress signal: it runs when the event loop next
    // gets its turn, with the job still under way.
    onProgress(2, [&] { QTimer::singleShot(0, form.get(), [&] { form->close(); }); });
    // Notes the bar's value at the moment the job ends. If the signal does not come, written stays
    // -1 and the check below fails.
    QObject::connect(&form->jobs(), &JobRunner::runningChanged, form.get(), [&](bool running) {
        if (!running)
            written = form->ProgressTache->value();
    });
    form->show();
    form->ButtonEtape3->click();
    waitForJob(*form);
    EXPECT_FALSE(form->isVisible());
    ASSERT_GE(written, 2);
    ASSERT_LT(written, count);
    // Hidden temporary files start with "."; only whole pages of a prefix of the list are left.
    QStringList entries = folderEntries(dir);
    for (const QString& entry : entries)
        EXPECT_FALSE(entry.startsWith('.')) << entry.toStdString();
    // Besides the image folder there are two files for each image, so 7 entries make 3 images. A
    // stray or missing page shows up in the exact comparison that follows.
    const int pages = int(entries.size() - 1) / 2;
    expectPagesUpTo(pages);
    // The bar reaches a value before the pages of that image are written, so there may be more
    // finished images than the value says, but not fewer.
    EXPECT_GE(pages, written);
    EXPECT_EQ(memoLines(form->MemoEtape4), QStringList{"report"});
}
