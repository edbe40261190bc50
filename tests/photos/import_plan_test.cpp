#include "folder/slideshow_folder.h"
#include "photos/import_plan.h"
#include "photos/import_report.h"
#include "tests/photos/photo_fixtures.h"
#include "tests/support/files.h"
#include "text/error.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Imports every photo of the plan in turn, as the job runner would, and
// returns the lines of the report.
QStringList importAll(const PhotoImport& import, const QString& slideshowFolder)
{
    QStringList report;
    int imported = 0;
    for (int i = 0; i < import.originals.size(); ++i) {
        const QString skipped = importOriginal(import, i);
        if (skipped.isEmpty())
            ++imported;
        else
            report.append(skipped);
    }
    return report + importDoneLines(slideshowFolder, imported);
}

} // namespace

TEST(ImportPlan, SkipsThePhotoThatCannotBeReadAndImportsTheRest)
{
    QTemporaryDir dir;
    const QString originals = dir.filePath("originals");
    const QString show = dir.filePath("show");
    QDir().mkpath(originals);
    createSlideshowFolders(show);
    savePicture(solidPicture(1600, 1200, red).get(), originals + "/IMG_1.jpg");
    savePicture(solidPicture(1200, 1600, green).get(), originals + "/IMG_2.png");
    const QByteArray jpeg = texturedJpeg(dir, {320, 240});
    writeBytes(originals + "/IMG_10.jpg", jpeg.left(jpeg.size() / 2));
    savePicture(solidPicture(900, 900, blue).get(), originals + "/IMG_20.tif");
    // An earlier import of the same name is replaced; other files stay.
    writeBytes(imageFolderOf(show) + "/002-IMG_2.jpg", "earlier");
    writeBytes(imageFolderOf(show) + "/mine.jpg", "mine");
    QStringList before;
    for (const QString& name : folderEntries(originals))
        before.append(readBytes(originals + "/" + name).toHex());

    const PhotoImport import = planPhotoImport(originals, show, true);
    EXPECT_EQ(import.box, QSize(810, 810));
    EXPECT_EQ(import.originals, QStringList({"IMG_1.jpg", "IMG_2.png", "IMG_10.jpg", "IMG_20.tif"}));
    EXPECT_EQ(importAll(import, show),
              QStringList({"      Photo ignorée: \"IMG_10.jpg\" (image endommagée).",
                           "Importation terminée: 3 photos dans \"" + show + "/images_h810\".", ""}));

    EXPECT_EQ(folderEntries(imageFolderOf(show)),
              QStringList({"001-IMG_1.jpg", "002-IMG_2.jpg", "004-IMG_20.jpg", "mine.jpg"}));
    EXPECT_EQ(decode(imageFolderOf(show) + "/001-IMG_1.jpg").size, QSize(810, 608));
    EXPECT_EQ(decode(imageFolderOf(show) + "/002-IMG_2.jpg").size, QSize(608, 810));
    EXPECT_EQ(decode(imageFolderOf(show) + "/004-IMG_20.jpg").size, QSize(810, 810));
    EXPECT_EQ(readBytes(imageFolderOf(show) + "/mine.jpg"), "mine");
    QStringList after;
    for (const QString& name : folderEntries(originals))
        after.append(readBytes(originals + "/" + name).toHex());
    EXPECT_EQ(after, before);
}

TEST(ImportPlan, ImageFolderThatCannotBeWrittenStopsTheImport)
{
    QTemporaryDir dir;
    savePicture(solidPicture(40, 30, red).get(), dir.filePath("a.jpg"));
    const PhotoImport import = planPhotoImport(dir.path(), dir.filePath("missing"), false);
    try {
        importOriginal(import, 0);
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Unable to create file \"" + dir.filePath("missing") + "/images_h810/001-a.jpg\"");
    }
}

TEST(ImportReport, Lines)
{
    EXPECT_EQ(skippedPhotoLine("IMG 3.jpg", "image endommagée"), "      Photo ignorée: \"IMG 3.jpg\" (image endommagée).");
    EXPECT_EQ(importDoneLines("/home/ana/show", 12),
              QStringList({"Importation terminée: 12 photos dans \"/home/ana/show/images_h810\".", ""}));
    EXPECT_EQ(importDoneLines("/home/%1/show", 1),
              QStringList({"Importation terminée: 1 photos dans \"/home/%1/show/images_h810\".", ""}));
    EXPECT_EQ(noPhotoLines("/home/ana/photos"), QStringList({"Aucune photo à importer dans \"/home/ana/photos\".", ""}));
    EXPECT_EQ(noSlideshowFolderLines(), QStringList({"Choisir d'abord le dossier du diaporama."}));
}
