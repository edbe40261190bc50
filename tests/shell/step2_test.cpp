/*
 * Exercises step 2, where the cover page is edited in MemoIndexHTML and saved as index.html.
 * ButtonMettreAJourIndex puts the fields into the text and unlocks the box. ButtonEtape2 writes
 * the text as it stands, locks the box and rereads the file list; if the write succeeds, it also
 * adds a report to MemoEtape4 and moves on to step 3. The tests compare the saved bytes with a
 * sample page or with single lines, counted from 0.
 */
#include "tests/shell/window_fixture.h"

#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/memo.h"
#include "tests/support/files.h"
#include "tests/support/temporary_root.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>

namespace {

QByteArray sampleCover()
{
    return readBytes(testData("cover/index.html"));
}

} // namespace

class CoverStepTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        dir = openSlideshow("show");
    }
    QString cover() const { return dir + "/index.html"; }
    QString dir;
};

TEST_F(CoverStepTest, SaveBeforeAnyUpdateWritesTheTemplateAndReports)
{
    EXPECT_EQ(memoLines(form->MemoIndexHTML).size(), 58);
    writeBytes(dir + "/images_h810/01.jpg", "x"); // copied after Step 1
    form->ButtonEtape2->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Compared as bytes, so encoding and line ends must match the sample too.
    EXPECT_EQ(readBytes(cover()), sampleCover());
    EXPECT_EQ(memoLines(form->MemoEtape4),
              QStringList({"(*) Le diaporama construit a pour nom \"" + cover() + "\".", ""}));
    // The list was read before 01.jpg was copied, so its presence shows that the save reread the
    // folder.
    EXPECT_EQ(form->FileListBox1->entries(), QStringList{"01.jpg"});
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetEtape3);

    form->ButtonEtape2->click(); // a second save reports again
    // One report takes two lines, so four lines mean that the second was added and the first kept.
    EXPECT_EQ(memoLines(form->MemoEtape4).size(), 4);
}

TEST_F(CoverStepTest, UpdateUnlocksAndWritesTheFieldsThenSaveLocksAndWritesThemAsTheyStand)
{
    form->EdTitre->setText("Lac & <i>montagne</i>");
    setSelectionIndex(form->CBMode, 1);
    setSelectionIndex(form->CBZIP, 1);
    form->ButtonMettreAJourIndex->click();
    EXPECT_FALSE(form->MemoIndexHTML->isReadOnly());
    const QStringList lines = memoLines(form->MemoIndexHTML);
    ASSERT_EQ(lines.size(), 58);
    // The title goes into the page as typed: neither the "&" nor the tags are escaped.
    EXPECT_EQ(lines[11], "    <FONT SIZE=5>Lac & <i>montagne</i><BR></FONT>");
    EXPECT_EQ(lines[22], "    <A HREF=\"0-manu.html\">");
    EXPECT_EQ(lines[29], "    <!-- <TD>");
    EXPECT_EQ(lines[46], "    </TD> -->");
    // The no-break space must survive in the box and, as the bytes C2 A0, in the saved file.
    // QTextDocument::toPlainText() would turn it into a plain space.
    EXPECT_EQ(lines[35], "\t\t\t\t(à\u00a0 la résolution de l'appareil photographique) </I>");

    // A hand edit, then a save: the box's text as it stands, final break deleted.
    QTextCursor end(form->MemoIndexHTML->document());
    end.movePosition(QTextCursor::End);
    end.deletePreviousChar();
    form->ButtonEtape2->click();
    EXPECT_TRUE(form->MemoIndexHTML->isReadOnly());
    // The box separates lines with "\n" alone, the file with "\r\n".
    QByteArray expected = memoText(form->MemoIndexHTML).toUtf8().replace("\n", "\r\n");
    EXPECT_EQ(readBytes(cover()), expected);
    EXPECT_TRUE(expected.endsWith("</HTML>"));
    EXPECT_TRUE(expected.contains("(\xc3\xa0\xc2\xa0 la r\xc3\xa9solution"));
}

TEST_F(CoverStepTest, UpdateWithTheDefaultFieldsChangesOnlyTheSevenLines)
{
    form->ButtonMettreAJourIndex->click();
    form->ButtonEtape2->click();
    QList<QByteArray> saved = readBytes(cover()).split('\n');
    QList<QByteArray> sample = sampleCover().split('\n');
    // Fatal on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(saved.size(), sample.size());
    const QList<int> changed{11, 12, 22, 29, 42, 46, 50};
    for (int i = 0; i < saved.size(); ++i) {
        if (!changed.contains(i)) {
            EXPECT_EQ(saved[i], sample[i]) << i;
        }
    }
    // The edit's default subtitle writes its line break in lower case.
    EXPECT_EQ(saved[12], "    <FONT SIZE=4><B>vu depuis le lac L\xc3\xa9man<br>15 juillet 2009</B></FONT>\r");
    EXPECT_EQ(saved[50], "    <I>Vandremo</I>\r");
}

TEST_F(CoverStepTest, FailedSaveLocksAndRereadsButReportsNothing)
{
    if (!atTemporaryRoot())
        return;
    const QStringList rootBefore = folderEntries("/");
    // Pairs the typed folder with the path the message must name. The empty folder leads to
    // "/index.html", in the root.
    const std::pair<QString, QString> folders[] = {
        {home.filePath("missing"), home.filePath("missing") + "/index.html"},
        {"", "/index.html"},
    };
    for (const auto& [folder, path] : folders) {
        SCOPED_TRACE(folder.toStdString());
        // Errors, lock and current tab are set anew in each round, so that the second cannot pass
        // on what the first left behind.
        errors.clear();
        form->MemoIndexHTML->setReadOnly(false);
        form->PageControl1->setCurrentWidget(form->TabSheetEtape2);
        // Written to the folder of the opened slideshow, not the one typed next: the file list
        // still points there and must be reread although the save fails.
        writeBytes(dir + "/images_h810/new.jpg", "x");
        form->DirectoryEdit1->setText(folder);
        form->ButtonEtape2->click();
        EXPECT_EQ(errors, QStringList{"Unable to create file \"" + path +
                                      "\".\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill "
                                      "the program."});
        EXPECT_TRUE(form->MemoIndexHTML->isReadOnly());
        EXPECT_EQ(form->FileListBox1->entries(), QStringList{"new.jpg"});
        EXPECT_TRUE(form->MemoEtape4->toPlainText().isEmpty());
        EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetEtape2);
    }
    EXPECT_EQ(folderEntries("/"), rootBefore);
}
