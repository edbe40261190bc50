/*
 * Runs the photo import through the window and compares the image folder, the memo lines and the
 * collected errors with exact expectations. The fixture types a slideshow folder and a folder of
 * originals into the form, so a test has just to change files on disk and call importLines(). That
 * helper clicks the button and waits for the job, so whatever is read after it shows the finished
 * import.
 */
#include "tests/shell/job_wait.h"
#include "tests/shell/window_fixture.h"

#include "shell/directory_edit.h"
#include "shell/file_list_box.h"
#include "shell/memo.h"
#include "tests/probe/picture_writer.h"
#include "tests/support/files.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

// Importing again through the window, after the folder of originals changed.
class ReimportTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        dir = typeSlideshow("show");
        images = dir + "/images_h810";
        originals = typeOriginals("DCIM");
    }

    void addPhoto(const QString& name, Qt::GlobalColor colour = Qt::darkGreen)
    {
        // ASSERT_TRUE leaves this helper alone, not the test that called it.
        ASSERT_TRUE(saveImage(originals + "/" + name, solid({160, 120}, colour)));
    }

    QStringList importLines()
    {
        // Cleared first, so that the lines returned belong to this import and not to an earlier
        // one.
        form->MemoEtape1->clear();
        form->ButtonImporter->click();
        waitForJob(*form);
        return memoLines(form->MemoEtape1);
    }

    QString originals, dir, images;
};

TEST_F(ReimportTest, GivesExactlyTheFolderPhotosAndKeepsAFileAddedByHand)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        addPhoto(name);
    importLines();
    writeBytes(images + "/zz-carte.jpg", "added by hand");
    ASSERT_TRUE(QFile::remove(originals + "/b.jpg"));
    // "0.png" sorts before "a.jpg", so the kept photos take new numbers: a.jpg becomes 002, c.jpg
    // 003 now that b.jpg is gone, and d.jpg 004. The PNG arrives under a .jpg name.
    addPhoto("0.png", Qt::blue);
    addPhoto("d.jpg", Qt::red);

    // Four photos are counted although the folder then holds five files: the one added by hand is
    // no part of the import.
    EXPECT_EQ(importLines(), QStringList({"Importation terminée: 4 photos dans \"" + images + "\".", ""}));
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QStringList expected{"001-0.jpg", "002-a.jpg", "003-c.jpg", "004-d.jpg", "zz-carte.jpg"};
    EXPECT_EQ(form->FileListBox1->entries(), expected);
    EXPECT_EQ(folderEntries(images), expected);
    EXPECT_EQ(readBytes(images + "/zz-carte.jpg"), "added by hand");
}

TEST_F(ReimportTest, OriginalsInTheImageFolderAreRefusedBeforeAnythingIsWritten)
{
    // Step 1 creates the image folder, which must exist before a picture can be saved into it.
    form->ButtonEtape1->click();
    form->DirectoryEdit2->setText(images);
    ASSERT_TRUE(saveImage(images + "/a.png", solid({40, 30}, Qt::gray)));
    const QStringList before = folderEntries(images);
    EXPECT_EQ(importLines(), QStringList({"Le dossier des photos originales ne peut pas être le dossier des images du "
                                          "diaporama: \"" + images + "\".",
                                          ""}));
    EXPECT_FALSE(form->jobs().isRunning());
    EXPECT_EQ(folderEntries(images), before);
    EXPECT_EQ(folderEntries(dir), QStringList({"images_h810"}));
}

TEST_F(ReimportTest, DamagedRecordIsShownAndKeptAndTheImportGoesOnWithoutIt)
{
    addPhoto("a.jpg");
    // mkpath() creates the missing parents too, so the slideshow folder exists when the record is
    // written into it.
    ASSERT_TRUE(QDir().mkpath(images));
    writeBytes(dir + "/.kelvora.json", "{damaged");
    EXPECT_EQ(importLines(), QStringList({"Importation terminée: 1 photos dans \"" + images + "\".", ""}));
    ASSERT_EQ(errors.size(), 1);
    // Compared by its beginning, since the details of the JSON error follow.
    EXPECT_TRUE(errors[0].startsWith("Fichier du diaporama illisible: \"" + dir + "/.kelvora.json\" (JSON invalide"))
        << errors[0].toStdString();
    EXPECT_EQ(readBytes(dir + "/.kelvora.json"), "{damaged");
    EXPECT_EQ(folderEntries(images), QStringList({"001-a.jpg"}));
}
