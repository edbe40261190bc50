/*
 * Runs the photo import and the ZIP of the originals from the window and checks files, reports and
 * the progress strip. The fixture prepares three readable photos, one broken one and a text file,
 * and sets both folder edits. A click starts a job, waitForJob waits for its end, and the folder
 * and the memo are compared afterwards. The later tests watch the progress bar while the job runs
 * and cancel from inside that callback.
 */
#include "tests/shell/job_wait.h"
#include "tests/shell/window_fixture.h"

#include "shell/combo.h"
#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/memo.h"
#include "tests/support/files.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

// The import and the ZIP of the originals, through the window.
class ImportTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        originals = home.filePath("DCIM");
        dir = home.filePath("show");
        ASSERT_TRUE(QDir().mkpath(originals));
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        // The numbers in the names tell number order from plain text order: the import must take
        // 9, 10, 11, 100, whereas plain text order would start with IMG_10 and end with IMG_9.
        for (const char* name : {"IMG_9.JPG", "IMG_10.jpg", "IMG_100.png"})
            ASSERT_TRUE(image.save(originals + "/" + name));
        // Has a photo's extension but no image data, so it is found and counted, then skipped. The
        // text file is not taken up at all, which makes 4 the total.
        writeBytes(originals + "/IMG_11.jpg", "not a photo");
        writeBytes(originals + "/notes.txt", "not taken");
        form->DirectoryEdit1->setText(dir);
        form->DirectoryEdit2->setText(originals);
    }

    // Calls `act` with the strip's bar text each time its value changes while a job runs.
    void onStripChange(std::function<void(const QString& text)> act)
    {
        QObject::connect(form->ProgressTache, &QProgressBar::valueChanged, form.get(), [this, act = std::move(act)] {
            if (form->jobs().isRunning() && !form->ProgressTache->text().isEmpty())
                act(form->ProgressTache->text());
        });
    }

    QString originals, dir;
};

TEST_F(ImportTest, ImportsInNameOrderSkipsWhatCannotBeReadAndShowsTheNewPhotos)
{
    // Kept to show at the end that the import leaves the original file's bytes as they were.
    const QByteArray before = readBytes(originals + "/IMG_9.JPG");
    setSelectionIndex(form->CBCommentaires, 1); // narration: 810 x 810 at most
    form->MemoEtape1->setPlainText("instructions");
    form->ButtonImporter->click();
    waitForJob(*form);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QString images = dir + "/images_h810";
    // Number 003 is missing because the unreadable IMG_11.jpg still uses up its place. The results
    // are .jpg files whatever the original was, IMG_100.png included.
    const QStringList imported{"001-IMG_9.jpg", "002-IMG_10.jpg", "004-IMG_100.jpg"};
    EXPECT_EQ(folderEntries(images), imported);
    for (const QString& name : imported) {
        SCOPED_TRACE(name.toStdString());
        QImageReader reader(images + "/" + name);
        EXPECT_EQ(reader.format(), "jpeg");
        // The width is the limit here: 1600 becomes 810, a factor of 0.50625, and 1200 times that
        // is 607.5, rounded to 608.
        EXPECT_EQ(reader.size(), QSize(810, 608));
    }
    EXPECT_EQ(memoLines(form->MemoEtape1).join('\n').toStdString(),
              QStringList({"instructions", "      Photo ignorée: \"IMG_11.jpg\" (format d'image non reconnu).",
                           "Importation terminée: 3 photos dans \"" + images + "\".", ""})
                  .join('\n')
                  .toStdString());
    EXPECT_EQ(form->FileListBox1->directory(), images);
    EXPECT_EQ(form->FileListBox1->entries(), imported);
    // The skipped photo counts as handled, so the bar reaches its full total although three files
    // were written.
    EXPECT_EQ(form->ProgressTache->text(), "4 / 4");
    EXPECT_EQ(readBytes(originals + "/IMG_9.JPG"), before);
}

// The presentation chosen on Etape 1 goes to the import: the modern one's
// photos are written at twice the density too, beside their images; the
// report is the same.
TEST_F(ImportTest, TheModernPresentationImportsEachPhotoAtTwoDensities)
{
    form->CBPresentation->setCurrentIndex(1);
    // Setting the index from code does not send this signal, which a user's choice would.
    emit form->CBPresentation->activated(1);
    form->ButtonImporter->click();
    waitForJob(*form);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QStringList imported{"001-IMG_9.jpg", "002-IMG_10.jpg", "004-IMG_100.jpg"};
    EXPECT_EQ(folderEntries(dir + "/images_h810"), imported);
    EXPECT_EQ(folderEntries(dir + "/images_h1620"), imported);
    for (const QString& name : imported) {
        SCOPED_TRACE(name.toStdString());
        // The height is the limit here: 1200 becomes 810 and 1600 becomes 1080. The dense copy
        // would be 2160 x 1620, larger than the original, so it stays at 1600 x 1200.
        EXPECT_EQ(QImageReader(dir + "/images_h810/" + name).size(), QSize(1080, 810));
        EXPECT_EQ(QImageReader(dir + "/images_h1620/" + name).size(), QSize(1600, 1200)); // never enlarged
    }
    EXPECT_EQ(memoLines(form->MemoEtape1),
              QStringList({"", "      Photo ignorée: \"IMG_11.jpg\" (format d'image non reconnu).",
                           "Importation terminée: 3 photos dans \"" + dir + "/images_h810\".", ""}));
}

TEST_F(ImportTest, WithoutASlideshowFolderOrWithoutPhotosNothingIsWritten)
{
    form->DirectoryEdit1->setText("");
    form->ButtonImporter->click();
    // Checked directly after the click, without waiting: a missing folder gives a line in the memo
    // and starts no job.
    EXPECT_FALSE(form->jobs().isRunning());
    EXPECT_EQ(memoLines(form->MemoEtape1), QStringList({"", "Choisir d'abord le dossier du diaporama."}));

    form->DirectoryEdit1->setText(dir);
    const QString empty = home.filePath("empty");
    QDir().mkpath(empty);
    form->DirectoryEdit2->setText(empty);
    // Emptied so that the comparison below sees the lines of the second attempt alone.
    form->MemoEtape1->clear();
    form->ButtonImporter->click();
    EXPECT_FALSE(form->jobs().isRunning());
    EXPECT_EQ(memoLines(form->MemoEtape1), QStringList({"Aucune photo à importer dans \"" + empty + "\".", ""}));
    // The slideshow folder must not be created either when there is nothing to import.
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ImportTest, TheZipOfTheOriginalsIsReportedAndABadNameWritesNothing)
{
    QDir().mkpath(dir);
    // Followed literally, this name would put the archive in the parent folder. That is why the
    // home folder is listed below as well as the slideshow's.
    form->EdFilenameZip->setText("../Chillon.zip");
    form->ButtonCreerZip->click();
    EXPECT_EQ(errors, QStringList{"Nom de fichier ZIP invalide: \"../Chillon.zip\".\r\rPress OK to ignore and risk "
                                  "data corruption.\rPress Cancel to kill the program."});
    EXPECT_EQ(folderEntries(dir), QStringList{});
    EXPECT_EQ(folderEntries(home.path()), QStringList({"DCIM", "show"}));

    errors.clear();
    form->EdFilenameZip->setText("Chillon.zip");
    form->MemoEtape4->setPlainText("report");
    form->ButtonCreerZip->click();
    waitForJob(*form);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The record notes the archive as Kelvora's, to replace it next time without asking.
    EXPECT_EQ(folderEntries(dir), QStringList({".kelvora.json", "Chillon.zip"}));
    // Four photos are packed, as the archive takes the files as they are: the unreadable
    // IMG_11.jpg is among them, the text file is not.
    EXPECT_EQ(memoLines(form->MemoEtape4),
              QStringList({"report", "(*) Fichier ZIP créé: \"" + dir + "/Chillon.zip\" (4 photos, dont 0 avec une "
                                                                  "position GPS).",
                           ""}));
}

TEST_F(ImportTest, TheZipButtonFollowsTheZipOption)
{
    setSelectionIndex(form->CBZIP, 1);
    emit form->CBZIP->activated(1);
    EXPECT_FALSE(form->ButtonCreerZip->isEnabled());
    setSelectionIndex(form->CBZIP, 0);
    emit form->CBZIP->activated(0);
    EXPECT_TRUE(form->ButtonCreerZip->isEnabled());
}

// The strip below the tabs shows the import whatever tab is on view, and
// where a cancel stopped it.
TEST_F(ImportTest, TheJobStripShowsTheImportOnStepOneAndWhereACancelStoppedIt)
{
    // isVisible() is false for controls of a window that is not shown, so the checks on the strip
    // need the window on screen.
    form->show();
    EXPECT_FALSE(form->PanelTache->isVisible()) << "the strip shows before any job";
    EXPECT_FALSE(form->ButtonAnnuler->isEnabled());
    struct Seen {
        bool strip = false, cancelEnabled = false;
        QString name, text;
        QWidget* tab = nullptr;
    } seen;
    onStripChange([&](const QString& text) {
        // Acts once, at the second photo. The stored text serves as the mark that the snapshot has
        // been taken.
        if (text != "2 / 4" || !seen.text.isEmpty())
            return;
        // The snapshot comes before the click below, because cancelling changes the very state
        // that is being recorded.
        seen = {form->LabelTache->isVisible() && form->ProgressTache->isVisible() && form->ButtonAnnuler->isVisible(),
                form->ButtonAnnuler->isEnabled(), form->LabelTache->text(), text, form->PageControl1->currentWidget()};
        form->ButtonAnnuler->click();
    });
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetEtape1);
    form->ButtonImporter->click();
    waitForJob(*form);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // If the bar never showed this text, the snapshot still has its default values and the checks
    // below would say nothing.
    ASSERT_EQ(seen.text, "2 / 4") << "the import's bar never showed its second photo";
    EXPECT_TRUE(seen.strip) << "the strip is not in view on Etape 1";
    EXPECT_TRUE(seen.cancelEnabled);
    EXPECT_EQ(seen.name, "Importation des photos");
    EXPECT_EQ(seen.tab, form->TabSheetEtape1);
    // The photo being delivered when "Annuler" came is done; the strip keeps the end in view.
    EXPECT_EQ(form->ProgressTache->text(), "Annulé: 2 / 4");
    EXPECT_TRUE(form->PanelTache->isVisible());
    EXPECT_EQ(form->LabelTache->text(), "Importation des photos");
    EXPECT_FALSE(form->ButtonAnnuler->isEnabled());
    // The closing line belongs to a complete import, so a cancelled one must not write it, though
    // its photos are on show in the list.
    EXPECT_FALSE(memoLines(form->MemoEtape1).join('\n').contains("Importation terminée"));
    EXPECT_EQ(form->FileListBox1->directory(), dir + "/images_h810") << "the list does not show what was imported";
}

// The ZIP's bar counts the GPS scan and the packing, from its own zero, not
// from where the import before it ended.
TEST_F(ImportTest, TheZipBarCountsTheScanThenThePacking)
{
    form->ButtonImporter->click();
    waitForJob(*form);
    // A precondition: the bar stands at the import's end, so the ZIP has an old value to get rid
    // of.
    ASSERT_EQ(form->ProgressTache->text(), "4 / 4");
    QStringList texts;
    // Connected after the import, so the list holds the texts of the ZIP job alone.
    onStripChange([&](const QString& text) { texts << text; });
    form->PageControl1->setCurrentWidget(form->TabSheetEtape2);
    form->ButtonCreerZip->click();
    // These two are read right after the click, before waitForJob, to catch the strip between the
    // old job and the new one's first step.
    EXPECT_EQ(form->LabelTache->text(), "Création du fichier ZIP");
    EXPECT_EQ(form->ProgressTache->text(), "") << "the ZIP shows the import's bar until its first step";
    waitForJob(*form);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Four photos are first scanned and then packed, which makes 8 steps. The exact list shows
    // that no value is left out, repeated or carried over.
    EXPECT_EQ(texts, QStringList({"0 / 8", "1 / 8", "2 / 8", "3 / 8", "4 / 8", "5 / 8", "6 / 8", "7 / 8", "8 / 8"}));
    EXPECT_EQ(form->ProgressTache->text(), "8 / 8");
}

// Whenever "Annuler" comes, what the window says is what is on disk: a
// stopped ZIP says where it stopped and leaves no file; one written before
// the cancel could stop it is reported.
TEST_F(ImportTest, ACancelledZipSaysWhatIsOnDisk)
{
    QDir().mkpath(dir);
    form->MemoEtape4->setPlainText("report");
    onStripChange([&](const QString&) {
        // The first change with the button enabled cancels the job. Later changes find it disabled
        // and do not click again.
        if (form->ButtonAnnuler->isEnabled())
            form->ButtonAnnuler->click();
    });
    form->ButtonCreerZip->click();
    waitForJob(*form);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QString text = form->ProgressTache->text();
    // How far the job got when the cancel reached it depends on timing, so both ends are accepted.
    // The file on disk decides which report the window must show.
    if (QFileInfo::exists(dir + "/Chillon.zip")) {
        EXPECT_EQ(text, "8 / 8");
        // The three lines are the old text, the line on the created file and the empty one after
        // its line break.
        EXPECT_EQ(memoLines(form->MemoEtape4).size(), 3) << "the written ZIP is not reported";
    } else {
        EXPECT_TRUE(text.startsWith("Annulé: ") && text.endsWith(" / 8")) << text.toStdString();
        EXPECT_EQ(memoLines(form->MemoEtape4), QStringList{"report"});
        // An empty folder means that neither a partial archive nor the record that would name it
        // was left behind.
        EXPECT_EQ(folderEntries(dir), QStringList{});
    }
}
