/*
 * Exercises the "Continuer" button of step 1: the folders it creates, the instructions it writes
 * to MemoEtape1 and what it does to the file list and the old report. The tests set the folder and
 * the ZIP option, click ButtonEtape1 and compare the memo with expectedInstructions(), which
 * builds the text from the same two inputs. Missing parents and an empty folder name are covered
 * as well. The last test uses a DirectoryEdit without the form and answers its chooser through a
 * callback.
 */
#include "tests/shell/window_fixture.h"

#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/memo.h"
#include "tests/support/files.h"
#include "tests/support/temporary_root.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Builds ten lines, four more with the ZIP part and two closing ones: 16 with ZIP, 12 without. The
// folder is inserted as typed, so an empty one gives "/images_h810".
QStringList expectedInstructions(const QString& dir, bool withZip)
{
    QStringList lines{
        "1.1 FACULTATIF: Renommer les images du diaporama",
        "      de manière à ce que à l'ordre lexicographique corresponde à l'ordre de passage souhaité,",
        "      avec Windows, avec \"Sequavo\", ou avec n'importe quel utilitaire.",
        "",
        "1.2 Avec un logiciel pour redimensionner les images, par exemple avec \"VSO Images Resizer\",",
        "      copier les images dans le dossier",
        "      \"" + dir + "/images_h810\"",
        "      pour un diaporama: en dimensions maximales 1200 x 810;",
        "      pour une narration: en dimensions maximales 810 x 810.",
        "",
    };
    if (withZip)
        lines << "1.3 Avec un logiciel de compression, créer un fichier ZIP contenant toutes les photos du diaporama"
              << "      en qualité maximale (à la résolution de l'appareil photographique) et le copier dans le dossier"
              << "      \"" + dir + "\"."
              << "";
    lines << "Pour continuer, cliquer sur l'onglet \"Etape 2\"." << "";
    return lines;
}

} // namespace

TEST_F(WindowTest, ContinueCreatesBothFoldersAndWritesTheInstructions)
{
    // The space and the accent check that such a name reaches both the disk and the instructions
    // unchanged.
    const QString dir = home.filePath("Mon diaporama é");
    form->DirectoryEdit1->setText(dir);
    // A report left from an earlier slideshow; the click has to remove it.
    form->MemoEtape4->setPlainText("old report\n");
    form->PageControl1->setCurrentWidget(form->TabSheetEtape1);
    form->ButtonEtape1->click();

    EXPECT_TRUE(QFileInfo(dir + "/images_h810").isDir());
    EXPECT_EQ(memoLines(form->MemoEtape1), expectedInstructions(dir, true));
    // Each line ends with a break, the empty last one too, so the text ends with two. The list of
    // lines above does not show this.
    EXPECT_EQ(form->MemoEtape1->toPlainText(), QStringList(expectedInstructions(dir, true)).join('\n') + '\n');
    EXPECT_EQ(form->FileListBox1->directory(), dir + "/images_h810");
    EXPECT_EQ(form->FileListBox1->count(), 0);
    EXPECT_TRUE(form->MemoEtape4->toPlainText().isEmpty());
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetEtape1);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(WindowTest, WithoutZipTheInstructionsHaveTwelveLines)
{
    const QString dir = home.filePath("show");
    form->DirectoryEdit1->setText(dir);
    setSelectionIndex(form->CBZIP, 1);
    form->ButtonEtape1->click();
    EXPECT_EQ(memoLines(form->MemoEtape1), expectedInstructions(dir, false));
    EXPECT_EQ(memoLines(form->MemoEtape1).size(), 12);

    // The typed text differs from the item "Avec ZIP" in case alone, so the match has to be exact.
    form->CBZIP->setEditText("Avec zip"); // a typed text that is no item counts as "Sans ZIP"
    form->ButtonEtape1->click();
    EXPECT_EQ(memoLines(form->MemoEtape1), expectedInstructions(dir, false));
}

TEST_F(WindowTest, SecondPressGivesTheSameTextAndLeavesFilesAndListAlone)
{
    const QString dir = home.filePath("show");
    form->DirectoryEdit1->setText(dir);
    form->ButtonEtape1->click();
    // Both files are put in between the two presses, so the second one meets a slideshow that
    // already has content.
    writeBytes(dir + "/images_h810/01.jpg", "photo");
    writeBytes(dir + "/index.html", "keep");
    form->ButtonEtape1->click();
    EXPECT_EQ(memoLines(form->MemoEtape1), expectedInstructions(dir, true));
    EXPECT_EQ(readBytes(dir + "/images_h810/01.jpg"), "photo");
    EXPECT_EQ(readBytes(dir + "/index.html"), "keep");
    EXPECT_EQ(form->FileListBox1->count(), 0); // same directory text: not re-read
}

TEST_F(WindowTest, EmptyFolderCreatesNothingButStillInstructs)
{
    // An empty folder name turns the paths into "/images_h810" and the like, directly under the
    // root, so the test looks at the root folder before and after the click.
    if (!atTemporaryRoot())
        return;
    const QStringList rootBefore = folderEntries("/");
    form->ButtonEtape1->click();
    EXPECT_EQ(folderEntries("/"), rootBefore);
    EXPECT_EQ(memoLines(form->MemoEtape1), expectedInstructions("", true));
    // The list takes the new directory text even though no such folder was created.
    EXPECT_EQ(form->FileListBox1->directory(), "/images_h810");
}

TEST_F(WindowTest, MissingParentIsIgnoredSilently)
{
    // The parents "no" and "such" do not exist either, and the button must not create them on the
    // way.
    const QString dir = home.filePath("no/such/parent");
    form->DirectoryEdit1->setText(dir);
    form->ButtonEtape1->click();
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(memoLines(form->MemoEtape1), expectedInstructions(dir, true));
}

TEST(DirectoryEdit, ChooserStartsFromTheTextElseTheRootAndKeepsTextOnCancel)
{
    DirectoryEdit edit;
    edit.setRootDir("/root/profile");
    QString startedAt;
    QString answer;
    // The callback captures by reference, so changing answer below changes the reply to the next
    // browse().
    edit.setChooser([&](QWidget*, const QString& start) {
        startedAt = start;
        return answer;
    });
    edit.browse();
    EXPECT_EQ(startedAt, "/root/profile");
    EXPECT_EQ(edit.text(), "");
    answer = "/tmp";
    edit.browse();
    EXPECT_EQ(edit.text(), "/tmp");
    edit.setText("/not/there");
    // An empty answer stands for a cancel. The start folder is the edit's text although no such
    // folder exists, and that text stays.
    answer.clear();
    edit.browse();
    EXPECT_EQ(startedAt, "/not/there");
    EXPECT_EQ(edit.text(), "/not/there");
}
