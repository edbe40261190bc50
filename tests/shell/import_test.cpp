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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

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
        for (const char* name : {"IMG_9.JPG", "IMG_10.jpg", "IMG_100.png"})
            ASSERT_TRUE(image.save(originals + "/" + name));
        writeBytes(originals + "/IMG_11.jpg", "not a photo");
        writeBytes(originals + "/notes.txt", "not taken");
        form->DirectoryEdit1->setText(dir);
        form->DirectoryEdit2->setText(originals);
    }
    QString originals, dir;
};

TEST_F(ImportTest, ImportsInNameOrderSkipsWhatCannotBeReadAndShowsTheNewPhotos)
{
    const QByteArray before = readBytes(originals + "/IMG_9.JPG");
    setSelectionIndex(form->CBCommentaires, 1); // narration: 810 x 810 at most
    form->MemoEtape1->setPlainText("instructions");
    form->ButtonImporter->click();
    waitForJob(*form);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QString images = dir + "/images_h810";
    const QStringList imported{"001-IMG_9.jpg", "002-IMG_10.jpg", "004-IMG_100.jpg"};
    EXPECT_EQ(folderEntries(images), imported);
    for (const QString& name : imported) {
        SCOPED_TRACE(name.toStdString());
        QImageReader reader(images + "/" + name);
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.size(), QSize(810, 608));
    }
    EXPECT_EQ(memoLines(form->MemoEtape1).join('\n').toStdString(),
              QStringList({"instructions", "      Photo ignorée: \"IMG_11.jpg\" (format d'image non reconnu).",
                           "Importation terminée: 3 photos dans \"" + images + "\".", ""})
                  .join('\n')
                  .toStdString());
    EXPECT_EQ(form->FileListBox1->directory(), images);
    EXPECT_EQ(form->FileListBox1->entries(), imported);
    EXPECT_EQ(form->ProgressEtape3->text(), "4 / 4");
    EXPECT_EQ(readBytes(originals + "/IMG_9.JPG"), before);
}

TEST_F(ImportTest, WithoutASlideshowFolderOrWithoutPhotosNothingIsWritten)
{
    form->DirectoryEdit1->setText("");
    form->ButtonImporter->click();
    EXPECT_FALSE(form->jobs().isRunning());
    EXPECT_EQ(memoLines(form->MemoEtape1), QStringList({"", "Choisir d'abord le dossier du diaporama."}));

    form->DirectoryEdit1->setText(dir);
    const QString empty = home.filePath("empty");
    QDir().mkpath(empty);
    form->DirectoryEdit2->setText(empty);
    form->MemoEtape1->clear();
    form->ButtonImporter->click();
    EXPECT_FALSE(form->jobs().isRunning());
    EXPECT_EQ(memoLines(form->MemoEtape1), QStringList({"Aucune photo à importer dans \"" + empty + "\".", ""}));
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ImportTest, TheZipOfTheOriginalsIsReportedAndABadNameWritesNothing)
{
    QDir().mkpath(dir);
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
    EXPECT_EQ(folderEntries(dir), QStringList{"Chillon.zip"});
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
