/*
 * Drives the main window through typed captions and checks three results: the JSON record in the
 * slideshow folder, the manual pages a run writes, and the state of the caption box. The fixture
 * builds a folder with three pictures and offers helpers that select, type, let the pause pass and
 * run step 3. Typing arms a timer whose timeout saves, and leaving a caption saves it too, so
 * tests choose between the two with firePause and neverPause. Expected results are read back from
 * disk, not from the window. A row must be selected before typing, because the box belongs to the
 * selected image.
 */
#include "tests/shell/job_wait.h"
#include "tests/shell/window_fixture.h"

#include "record/slideshow_record.h"
#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/memo.h"
#include "shell/picture_view.h"
#include "slides/probe/probe.h"
#include "slides/slide_pages.h"
#include "tests/support/files.h"
#include "tests/probe/picture_writer.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

// The caption box of "Etape 3": what is typed there for the selected image
// goes into the slideshow's record by itself and onto its manual page.
class CaptionTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        dir = openSlideshow("show é");
        images = dir + "/images_h810";
        for (const auto& [name, width, height] : pictures)
            ASSERT_TRUE(saveImage(images + "/" + name, solid({width, height}, Qt::darkCyan)));
        // The pictures are written after openSlideshow has returned, so the list must read its
        // folder again before rows 0 to 2 can be selected.
        form->FileListBox1->reread();
        // A fatal failure in SetUp keeps the test body from running, so a test does not start on
        // top of an earlier error.
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }

    void select(int row) { form->FileListBox1->setCurrentRow(row); }
    // Looks the row up when called, since imports renumber the files. The assertion leaves just
    // this helper on a missing name: the test goes on with the old selection, but is marked as
    // failed.
    void select(const QString& name)
    {
        const qsizetype row = form->FileListBox1->entries().indexOf(name);
        ASSERT_GE(row, 0) << name.toStdString() << " is not listed";
        select(int(row));
    }
    // As the user types: the box's own change signal runs.
    void type(const QString& text) { form->MemoCommentaire->setPlainText(text); }
    // The pause in typing has passed.
    void firePause()
    {
        // An active timer shows that the typing did ask for a save. Without this check the forced
        // timeout below could save something that the window would have left unsaved.
        ASSERT_TRUE(form->recordTimer().isActive()) << "no save waits for the pause";
        // The signal is invoked by name because QTimer::timeout is a private signal that outside
        // code cannot emit. Its handlers run as if the interval had elapsed, so the test does not
        // sleep. The timer itself is not stopped by this.
        QMetaObject::invokeMethod(&form->recordTimer(), "timeout");
    }
    // The pause never passes within the test: whatever is saved, is saved by another moment.
    void neverPause() { form->recordTimer().setInterval(24 * 3600 * 1000); }
    // Gives the import and the ZIP one photo to work on. The caption pictures do not serve for
    // that, as they lie in the slideshow's own folder.
    void addOriginal()
    {
        ASSERT_TRUE(saveImage(typeOriginals("DCIM") + "/a.jpg", solid({16, 16}, Qt::darkGreen)));
    }
    // Reads the file again at each call, so a caption that is merely held in the window's memory
    // does not count as saved.
    QMap<QString, QString> savedCaptions() const { return readRecord(dir).captions; }

    void runStep3(bool withComments)
    {
        // Item 1 stands for a slideshow with comments and item 0 for one without. The choice is
        // made before the click, since the run is started from the window's fields as they are
        // then.
        setSelectionIndex(form->CBCommentaires, withComments ? 1 : 0);
        form->PageControl1->setCurrentWidget(form->TabSheetEtape3);
        form->ButtonEtape3->click();
        waitForJob(*form);
    }
    // Builds the page with the program's own generator, so a comparison shows that the window
    // passed the right index, size and caption, not that the HTML itself is right. The index
    // counts from 0 and 3 is the number of pictures: index 1 gives 02.jpg, 80 x 40, the page
    // stored as 1-manu.html.
    QByteArray expectedManualPage(int index, const QString& caption) const
    {
        const auto& [name, width, height] = pictures[index];
        return crlfBytes(manualPage(SlideImage{index, 3, name, width, height, caption}, true));
    }

    // The order is that of the list and of the page numbers, so one index serves as row, page and
    // entry here. The three sizes differ, so a page made from the wrong picture does not compare
    // equal. Adding a picture also means changing the 3 in expectedManualPage.
    const std::tuple<QString, int, int> pictures[3] = {{"01.jpg", 64, 48}, {"02.jpg", 80, 40}, {"03.jpg", 30, 60}};
    QString dir, images;
};

TEST_F(CaptionTest, TheBoxShowsTheSelectedImageAndWaitsForAnImageOfTheSlideshow)
{
    EXPECT_EQ(form->Label9->text(), "Commentaire de l'image sélectionnée");
    EXPECT_EQ(form->Label9->buddy(), form->MemoCommentaire);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->MemoCommentaire)->text(QAccessible::Name),
              "Commentaire de l'image sélectionnée");
    EXPECT_FALSE(form->MemoCommentaire->isEnabled()) << "nothing is selected";

    select(1);
    EXPECT_TRUE(form->MemoCommentaire->isEnabled());
    EXPECT_TRUE(form->MemoCommentaire->toPlainText().isEmpty());
    // The preview on view must equal the one the probe makes from the same file. Checking a second
    // row afterwards shows that the picture follows the selection.
    EXPECT_EQ(form->Image1->picture(), probePicture(images + "/02.jpg").preview);
    select(2);
    EXPECT_EQ(form->Image1->picture(), probePicture(images + "/03.jpg").preview);

    // A file that is no picture shows no picture, rather than the one before.
    writeBytes(images + "/04.txt", "notes");
    // 04.txt sorts after the pictures, so 03.jpg stays at row 2 and the new file is row 3.
    form->FileListBox1->reread();
    EXPECT_EQ(form->FileListBox1->selectedEntry().value_or("<none>"), "03.jpg") << "a re-read keeps the selection";
    select(3);
    EXPECT_TRUE(form->Image1->picture().isNull());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // The list shows another folder than the slideshow's images: no caption to edit.
    form->FileListBox1->setDirectory(home.path());
    EXPECT_FALSE(form->MemoCommentaire->isEnabled());
}

TEST_F(CaptionTest, TheCaptionIsSavedAfterThePauseAndTheManualPageShowsIt)
{
    // Holds the characters that HTML must escape, a line break and an accented letter, so one
    // caption tests escaping, breaks and encoding, both in the record and on the page.
    const QString caption = "Le <lac> & \"moi\"\nà l'aube";
    select(1);
    type(caption);
    EXPECT_FALSE(QFileInfo::exists(dir + "/.kelvora.json")) << "written at every key";
    // The pause is bounded on both sides: long enough not to write between two keys, short enough
    // that little typing is at risk.
    EXPECT_GE(form->recordTimer().interval(), 500);
    EXPECT_LE(form->recordTimer().interval(), 1500);
    firePause();
    EXPECT_EQ(savedCaptions(), (QMap<QString, QString>{{"02.jpg", caption}}));

    runStep3(true);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QByteArray page = readBytes(dir + "/1-manu.html");
    EXPECT_EQ(page, expectedManualPage(1, caption));
    // Checks the generated text against a literal, which the comparison above cannot do as both
    // its sides come from the same generator. Splitting at the line feed leaves the carriage
    // return at the end of the line. The caption's own line break becomes <br> and its apostrophe
    // stays as it is.
    EXPECT_EQ(page.split('\n').value(16),
              QString("<td style=\"text-align: left;\"><span style=\"color: rgb(242, 242, 255);\"><font size=\"+1\">"
                      "Le &lt;lac&gt; &amp; &quot;moi&quot;<br>à l'aube</font></span></td>\r")
                  .toUtf8());
    EXPECT_EQ(readBytes(dir + "/0-manu.html"), expectedManualPage(0, QString())) << "an image without caption";

    // After the run the list shows the pages: no image, so no caption to edit.
    EXPECT_EQ(form->FileListBox1->directory(), dir);
    EXPECT_FALSE(form->MemoCommentaire->isEnabled());
    EXPECT_TRUE(form->MemoCommentaire->toPlainText().isEmpty());
    // Brings the list back from the pages to the images folder. Without it row 1 would be a page
    // and the box would stay disabled.
    form->ButtonEtape1->click();
    select(1);
    EXPECT_TRUE(form->MemoCommentaire->isEnabled());
    EXPECT_EQ(memoText(form->MemoCommentaire), caption);

    // A second run writes every page again: the caption is still there.
    runStep3(true);
    EXPECT_EQ(readBytes(dir + "/1-manu.html"), expectedManualPage(1, caption)) << "a second run";
}

TEST_F(CaptionTest, EveryMomentThatLeavesTheCaptionSavesIt)
{
    // The ZIP case below needs an original to pack.
    addOriginal();
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // Closing comes last, yet the rounds and the blank caption after them use the same form:
    // close() hides the window and the fixture still owns the object.
    const Case cases[] = {
        {"another image", [&] { select(2); }},
        {"nothing selected", [&] { form->FileListBox1->clearSelection(); }},
        {"Traiter les images", [&] { runStep3(true); }},
        {"Créer le fichier ZIP",
         [&] {
             form->ButtonCreerZip->click();
             waitForJob(*form);
         }},
        {"Continuer", [&] { form->ButtonEtape1->click(); }},
        {"closing the window", [&] { form->close(); }},
    };
    // With the pause out of the way, a caption found in the record can have been saved by nothing
    // but the action under test.
    neverPause();
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier actions leave the list on another folder, another row or no row. Continuing and
        // selecting row 0 gives each round the same start.
        form->ButtonEtape1->click();
        select(0);
        // The number makes each caption new, from "légende 1" to "légende 6", so a text saved in
        // an earlier round cannot pass for this one.
        const QString caption = QString("légende %1").arg(++round);
        type(caption);
        c.act();
        EXPECT_EQ(savedCaptions().value("01.jpg"), caption);
    }
    // A caption made blank is removed, not kept as an empty text.
    form->ButtonEtape1->click();
    select(0);
    type("  \n");
    // Moving to another row is what triggers the save of the blank text. Until then the record
    // still holds "légende 6" for this image.
    select(1);
    EXPECT_FALSE(savedCaptions().contains("01.jpg"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(CaptionTest, TheRunHasTheCaptionTypedJustBeforeIt)
{
    neverPause();
    select(0);
    // Sends real key events to the box, unlike type(), which replaces the whole text at once. The
    // run follows with the save still waiting.
    QTest::keyClicks(form->MemoCommentaire, "Chillon & <eau>");
    runStep3(true);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(readBytes(dir + "/0-manu.html"), expectedManualPage(0, "Chillon & <eau>"));
    EXPECT_TRUE(readBytes(dir + "/0-manu.html").contains("Chillon &amp; &lt;eau&gt;"));
}

// The import renumbers images and moves their captions with them, from the
// record as it stands when the import starts: with what was just typed.
TEST_F(CaptionTest, AnImportMovesTheCaptionJustTypedWithItsImage)
{
    neverPause();
    addOriginal(); // a.jpg
    // b.jpg and c.jpg get the same pixels, so the caption has to follow the file by its name and
    // not by its content.
    const QImage photo = solid({16, 16}, Qt::darkRed);
    ASSERT_TRUE(saveImage(home.filePath("DCIM/c.jpg"), photo));
    form->ButtonImporter->click();
    waitForJob(*form);
    select("002-c.jpg");
    type("le c");
    // b.jpg sorts between a.jpg and c.jpg. The second import therefore numbers them 001-a, 002-b
    // and 003-c, and the caption typed for 002-c.jpg must end up under 003-c.jpg.
    ASSERT_TRUE(saveImage(home.filePath("DCIM/b.jpg"), photo));
    form->ButtonImporter->click();
    waitForJob(*form);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Comparing the whole map also shows that the old key 002-c.jpg is gone and that 002-b.jpg did
    // not inherit the caption by its number.
    EXPECT_EQ(savedCaptions(), (QMap<QString, QString>{{"003-c.jpg", "le c"}}));
    EXPECT_FALSE(form->MemoCommentaire->isEnabled()) << "the selected name is gone";
    select("003-c.jpg");
    EXPECT_EQ(memoText(form->MemoCommentaire), "le c");
    select("002-b.jpg");
    EXPECT_TRUE(memoText(form->MemoCommentaire).isEmpty());
}

TEST_F(CaptionTest, TheBoxIsDisabledWhileAJobRuns)
{
    addOriginal();
    select(0);
    // Starts without a value, so a job that never reports running fails the comparison: an empty
    // optional is not equal to false.
    std::optional<bool> enabledDuringRun;
    QObject::connect(&form->jobs(), &JobRunner::runningChanged, form.get(), [&](bool running) {
        if (running)
            enabledDuringRun = form->MemoCommentaire->isEnabled();
    });
    form->ButtonCreerZip->click();
    waitForJob(*form);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(enabledDuringRun, false);
    EXPECT_TRUE(form->MemoCommentaire->isEnabled());
    // Emptied again, or the value left by the ZIP job would satisfy the check for the next one.
    enabledDuringRun.reset();
    runStep3(false);
    EXPECT_EQ(enabledDuringRun, false);
    // Step 3 leaves the list on the pages, so here the box stays disabled after the job, whereas
    // the ZIP left the image selected.
    EXPECT_FALSE(form->MemoCommentaire->isEnabled());
}

TEST_F(CaptionTest, ReopeningTheSlideshowBringsBackItsCaptionsAndFields)
{
    // Taken from the first window and compared after reopening, so both windows must give the same
    // report for this folder.
    const QStringList report = memoLines(form->MemoEtape1);
    select(0);
    type("Vue du lac");
    form->EdTitre->setText("Lavaux");
    form->EdSousTitre->setText("vignes<br>2024");
    form->EdFilenameZip->setText("lavaux.zip");
    form->EdSignature->setText("Anne");
    form->LEDuree->setText("8");
    form->DirectoryEdit2->setText(home.filePath("DCIM"));
    setSelectionIndex(form->CBMode, 1);
    setSelectionIndex(form->CBZIP, 1);
    // Setting the index is not a user's choice for Qt, so the signal that such a choice sends is
    // emitted by hand.
    emit form->CBZIP->activated(1);
    setSelectionIndex(form->CBCommentaires, 1);
    form->close();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // The new window is built before the assignment destroys the old one. From here on, what the
    // first window knew can come back just through the record.
    form = std::make_unique<TForm1>();
    form->ButtonMettreAJourIndex->click(); // the template is open for editing
    // These two states are the opposite of, or at risk from, what restoring does. Checking them
    // first gives the later checks on the template lock and the ZIP name a known start.
    ASSERT_FALSE(form->MemoIndexHTML->isReadOnly());
    ASSERT_TRUE(form->EdFilenameZip->isEnabled());
    form->DirectoryEdit1->setText(dir);
    form->ButtonEtape1->click();
    EXPECT_EQ(memoLines(form->MemoEtape1), report);
    EXPECT_EQ(form->EdTitre->text(), "Lavaux");
    EXPECT_EQ(form->EdSousTitre->text(), "vignes<br>2024");
    EXPECT_EQ(form->EdFilenameZip->text(), "lavaux.zip");
    EXPECT_EQ(form->EdSignature->text(), "Anne");
    EXPECT_EQ(form->LEDuree->text(), "8");
    EXPECT_EQ(form->DirectoryEdit2->text(), home.filePath("DCIM"));
    EXPECT_EQ(selectionIndex(form->CBMode), 1);
    EXPECT_EQ(selectionIndex(form->CBZIP), 1);
    EXPECT_EQ(selectionIndex(form->CBCommentaires), 1);
    EXPECT_FALSE(form->MemoIndexHTML->isReadOnly()) << "restored fields are no edit of the user's";
    EXPECT_FALSE(form->EdFilenameZip->isEnabled()) << "the ZIP name follows the restored choice";
    EXPECT_FALSE(form->ButtonCreerZip->isEnabled());
    select(0);
    EXPECT_EQ(memoText(form->MemoCommentaire), "Vue du lac");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A field the user changes afterwards still locks the template, and is kept in turn.
    form->EdTitre->setText("Lavaux en automne");
    EXPECT_TRUE(form->MemoIndexHTML->isReadOnly());
    firePause();
    // The fields are optional in the record, so their presence is asserted before the next line
    // dereferences them.
    ASSERT_TRUE(readRecord(dir).fields.has_value());
    EXPECT_EQ(readRecord(dir).fields->title, "Lavaux en automne");
}

TEST_F(CaptionTest, AFolderWithoutCaptionsGetsNoRecord)
{
    // A changed title, a run and a close would each have something to save, but without a caption
    // they must not create the record in the user's folder.
    form->EdTitre->setText("Sans légende");
    select(0);
    select(1);
    runStep3(true);
    form->close();
    EXPECT_FALSE(QFileInfo::exists(dir + "/.kelvora.json"));
}

TEST_F(CaptionTest, ADamagedRecordIsShownOnceAndNeverWritten)
{
    // The JSON breaks off in the middle of a value, as after an interrupted write, so it cannot be
    // parsed.
    const QByteArray damaged = "{\"captions\": {\"01.jpg\": ";
    writeBytes(dir + "/.kelvora.json", damaged);
    form->EdTitre->setText("Gardé");
    form->ButtonEtape1->click();
    // Asserted, not just expected, because the next line reads the first element. The title
    // checked further on must survive the failed read.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Fichier du diaporama illisible: \"" + dir + "/.kelvora.json\" ("))
        << errors[0].toStdString();
    EXPECT_EQ(form->EdTitre->text(), "Gardé");

    // Goes through the pause, a change of image, a run and a close with new text typed. None of
    // them may replace the damaged file, whose bytes are compared below, or report it a second
    // time.
    select(0);
    type("perdu");
    firePause();
    select(1);
    type("aussi");
    runStep3(true);
    form->close();
    EXPECT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_EQ(readBytes(dir + "/.kelvora.json"), damaged);
    // The page has no caption either: with an unreadable record the typed text is not kept, so the
    // run does not get it.
    EXPECT_EQ(readBytes(dir + "/0-manu.html"), expectedManualPage(0, QString()));

    // Once the user removed it, "Continuer" looks again, and captions are kept once more.
    ASSERT_TRUE(QFile::remove(dir + "/.kelvora.json"));
    form->ButtonEtape1->click();
    select(0);
    type("gardée");
    firePause();
    EXPECT_EQ(savedCaptions(), (QMap<QString, QString>{{"01.jpg", "gardée"}}));
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(CaptionTest, TheBoxComesAfterTheDisplayTimeInTheFocusOrderAndUnderThePreview)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->PageControl1->setCurrentWidget(form->TabSheetEtape3);
    // The box is enabled by selecting an image. While disabled it would be skipped by the Tab key
    // and the focus check would fail.
    select(0);
    // QApplication::focusWidget() reports the focus of the active window, so the window has to be
    // active first.
    form->activateWindow();
    form->LEDuree->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->LEDuree, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->MemoCommentaire);

    // Lets pending layout work finish, so that the rectangles below are the final ones.
    QApplication::processEvents();
    const auto placeOf = [&](QWidget* control) {
        // Brings the controls into the coordinates of one common page, since positions relative to
        // different parents cannot be compared.
        return QRect(control->mapTo(form->TabSheetEtape3, QPoint(0, 0)), control->size());
    };
    // QRect::bottom() is top + height - 1, so controls that touch pass: one at 0 with height 20
    // has its bottom at 19 and the next may start at 20.
    EXPECT_GE(placeOf(form->Label9).top(), placeOf(form->Image1).bottom());
    EXPECT_GE(placeOf(form->MemoCommentaire).top(), placeOf(form->Label9).bottom());
    EXPECT_GE(placeOf(form->MemoEtape2).top(), placeOf(form->MemoCommentaire).bottom());
}
