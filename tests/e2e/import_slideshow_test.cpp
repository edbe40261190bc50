// From a folder of camera photos to a slideshow played in a browser: the
// window imports the photos and zips the originals, goes through Steps 2 and
// 3, then Chromium follows every link and downloads the ZIP from the cover.
#include "tests/e2e/e2e_support.h"

#include "shell/directory_edit.h"
#include "tests/probe/picture_writer.h"
#include "tests/shell/job_wait.h"
#include "tests/support/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct Original {
    PictureFile file;
    PictureFile imported; // fitted within 1200 x 810, never enlarged
};

// Names whose numeric order is not their character order.
const Original originals[] = {
    {{"IMG_9.JPG", 3000, 2000}, {"001-IMG_9.jpg", 1200, 800}},
    {{"IMG_10.jpg", 2000, 3000}, {"002-IMG_10.jpg", 540, 810}},
    {{"IMG_11.jpeg", 4000, 3000}, {"003-IMG_11.jpg", 1080, 810}},
    {{"IMG_100.png", 800, 600}, {"004-IMG_100.jpg", 800, 600}},
};

} // namespace

class ImportedSlideshowInBrowser : public BrowserTest {};

TEST_F(ImportedSlideshowInBrowser, ImportedPhotosPlayInOrderAndTheCoverDownloadsTheZip)
{
    const QString photos = home.filePath("Photos originales");
    ASSERT_TRUE(QDir().mkpath(photos));
    for (const Original& original : originals)
        ASSERT_TRUE(saveImage(photos + "/" + original.file.name, drawing(original.file)));
    const QString folder = home.filePath("Diaporama d'été");
    const QString zipName = "Photos d'été.zip";
    form->DirectoryEdit1->setText(folder);
    form->DirectoryEdit2->setText(photos);
    form->ButtonEtape1->click();
    form->ButtonImporter->click();
    waitForJob(*form);
    form->EdFilenameZip->setText(zipName);
    form->ButtonCreerZip->click();
    waitForJob(*form);
    const CoverInput cover{"Photos d'été", "Léman", "Anne-Sophie", 0};
    makeSlideshow(*form, cover);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const QString zipPath = folder + "/" + zipName;
    ASSERT_TRUE(QFileInfo(zipPath).isFile());
    std::vector<PictureFile> imported;
    for (const Original& original : originals)
        imported.push_back(original.imported);
    QJsonObject expected = expectations({folder, cover, "Léman", true, false, imported});
    expected["zip"] = QJsonObject{
        {"name", zipName},
        {"sha256", QString::fromLatin1(QCryptographicHash::hash(readBytes(zipPath), QCryptographicHash::Sha256).toHex())},
    };
    playInBrowser(expected);
}
