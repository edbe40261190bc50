#include "folder/slideshow_folder.h"
#include "jobs/run_and_wait.h"
#include "photos/import_folder.h"
#include "photos/import_job.h"
#include "photos/import_original.h"
#include "photos/import_plan.h"
#include "photos/report_lines.h"
#include "record/slideshow_record.h"
#include "tests/photos/photo_fixtures.h"
#include "tests/support/child_run.h"
#include "tests/support/files.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ino_t inodeOf(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// A slideshow folder and a folder of originals, imported through the job as
// the window runs it.
class ImportPlanTest : public testing::Test {
protected:
    void SetUp() override
    {
        originals = dir.filePath("originals");
        show = dir.filePath("show");
        images = imageFolderOf(show);
        doubles = show + "/images_h1620";
        QDir().mkpath(originals);
        createSlideshowFolders(show);
    }

    void addPhoto(const QString& name, Colour colour = red, QSize size = {64, 48})
    {
        savePicture(solidPicture(size.width(), size.height(), colour).get(), originals + "/" + name);
    }

    // The report of an import, as the window shows it; in the modern
    // presentation when `withDouble` says so.
    QStringList import(bool withComments = false)
    {
        JobRunner runner(2);
        const PhotoImport plan = planPhotoImport(originals, show, withComments, withDouble);
        QStringList report;
        int skipped = 0;
        runAndWait(runner, photoImportJob(runner, plan, [&](int, const QString& line) {
            if (!line.isEmpty()) {
                report.append(line);
                ++skipped;
            }
        }, {}));
        return report + importDoneLines(show, plan.count() - skipped);
    }

    QStringList imageFiles() const { return visibleFiles(images); }
    QStringList doubleFiles() const { return visibleFiles(doubles); }

    static QStringList visibleFiles(const QString& folder)
    {
        QStringList names = folderEntries(folder);
        names.removeIf([](const QString& name) { return name.startsWith(u'.'); });
        return names;
    }

    // Whether the record knows the image at twice the density of `name` as
    // the very file there.
    bool recordsDouble(const QString& name) const
    {
        return readRecord(show).imported.value(name).doubleWritten.isSameFile(
            linkStampOf(QFile::encodeName(doubles + "/" + name)));
    }

    QTemporaryDir dir;
    QString originals, show, images, doubles;
    bool withDouble = false;
};

// The import's safety in both presentations: in the modern one, every
// image at twice the density must be as safe as its image.
class ImportSafetyTest : public ImportPlanTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ImportPlanTest::SetUp();
        withDouble = GetParam();
    }
};

QString doneLine(const QString& show, int count)
{
    return importDoneLines(show, count).first();
}

} // namespace

TEST_F(ImportPlanTest, SkipsThePhotoThatCannotBeReadAndImportsTheRest)
{
    addPhoto("IMG_1.jpg", red, {1600, 1200});
    addPhoto("IMG_2.png", green, {1200, 1600});
    const QByteArray jpeg = texturedJpeg(dir, {320, 240});
    writeBytes(originals + "/IMG_10.jpg", jpeg.left(jpeg.size() / 2));
    addPhoto("IMG_20.tif", blue, {900, 900});
    writeBytes(images + "/mine.jpg", "mine");
    QStringList before;
    for (const QString& name : folderEntries(originals))
        before.append(readBytes(originals + "/" + name).toHex());

    EXPECT_EQ(import(true), QStringList({"      Photo ignorée: \"IMG_10.jpg\" (image endommagée).",
                                         doneLine(show, 3), ""}));
    EXPECT_EQ(imageFiles(), QStringList({"001-IMG_1.jpg", "002-IMG_2.jpg", "004-IMG_20.jpg", "mine.jpg"}));
    EXPECT_EQ(decode(images + "/001-IMG_1.jpg").size, QSize(810, 608));
    EXPECT_EQ(decode(images + "/002-IMG_2.jpg").size, QSize(608, 810));
    EXPECT_EQ(decode(images + "/004-IMG_20.jpg").size, QSize(810, 810));
    EXPECT_EQ(readBytes(images + "/mine.jpg"), "mine");
    QStringList after;
    for (const QString& name : folderEntries(originals))
        after.append(readBytes(originals + "/" + name).toHex());
    EXPECT_EQ(after, before);
}

TEST_F(ImportPlanTest, ReimportGivesExactlyThePhotosOfTheFolderAndKeepsWhatTheUserAdded)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        addPhoto(name);
    import();
    writeBytes(images + "/zz-mine.jpg", "mine");
    ASSERT_TRUE(QFile::remove(originals + "/b.jpg"));
    import();
    EXPECT_EQ(imageFiles(), QStringList({"001-a.jpg", "002-c.jpg", "zz-mine.jpg"}));

    addPhoto("0.png", green); // first in the order: every other photo gets a new number
    addPhoto("d.jpg", blue);
    EXPECT_EQ(import(), QStringList({doneLine(show, 4), ""}));
    EXPECT_EQ(imageFiles(), QStringList({"001-0.jpg", "002-a.jpg", "003-c.jpg", "004-d.jpg", "zz-mine.jpg"}));
    EXPECT_TRUE(near(decode(images + "/001-0.jpg").at(1, 1), green));
    EXPECT_TRUE(near(decode(images + "/004-d.jpg").at(1, 1), blue));
    EXPECT_EQ(readBytes(images + "/zz-mine.jpg"), "mine");
}

TEST_F(ImportPlanTest, UnchangedPhotosAreKeptAndRenumberedWithoutConverting)
{
    QStringList names;
    for (int i = 1; i <= 999; ++i)
        names.append(QStringLiteral("p%1.jpg").arg(i));
    // Small photos: the count crosses 1,000, and the widths of the numbers change.
    const VipsImagePtr small = solidPicture(8, 6, red);
    for (const QString& name : names)
        savePicture(small.get(), originals + "/" + name);
    import();
    const QString first = images + "/001-p1.jpg", last = images + "/999-p999.jpg";
    const ino_t firstInode = inodeOf(first), lastInode = inodeOf(last);
    const QByteArray firstBytes = readBytes(first);

    import(); // nothing changed: nothing is written
    EXPECT_EQ(inodeOf(first), firstInode);

    addPhoto("p0.jpg", blue, {8, 6});
    EXPECT_EQ(import(), QStringList({doneLine(show, 1000), ""}));
    const QStringList files = imageFiles();
    ASSERT_EQ(files.size(), 1000);
    EXPECT_EQ(files.first(), "0001-p0.jpg");
    EXPECT_EQ(files.last(), "1000-p999.jpg");
    EXPECT_EQ(inodeOf(images + "/0002-p1.jpg"), firstInode); // renamed, not converted again
    EXPECT_EQ(inodeOf(images + "/1000-p999.jpg"), lastInode);
    EXPECT_EQ(readBytes(images + "/0002-p1.jpg"), firstBytes);
}

TEST_F(ImportPlanTest, CaptionsFollowTheirImageWhenItIsRenumberedOrConvertedAgain)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        addPhoto(name);
    import();
    updateRecord(show, [](SlideshowRecord& record) {
        setCaption(record, "001-a.jpg", "Au bord du lac");
        setCaption(record, "002-b.jpg", "Le château");
        setCaption(record, "003-c.jpg", "Retour");
    });
    addPhoto("0.jpg");                     // every photo moves one place on
    addPhoto("b.jpg", green, {80, 60});    // and b changed: converted again
    ASSERT_TRUE(QFile::remove(originals + "/c.jpg")); // c is gone, its caption with it
    import();
    EXPECT_EQ(imageFiles(), QStringList({"001-0.jpg", "002-a.jpg", "003-b.jpg"}));
    EXPECT_EQ(readRecord(show).captions,
              (QMap<QString, QString>{{"002-a.jpg", "Au bord du lac"}, {"003-b.jpg", "Le château"}}));
}

TEST_F(ImportPlanTest, ACaptionTheOriginalCarriesIsTakenUnlessTheImageHasOne)
{
    addPhoto("a.jpg");
    addPhoto("b.jpg");
    writeBytes(originals + "/a.txt", "Écrit à côté de la photo\n");
    writeBytes(originals + "/b.txt", "Légende de l'appareil");
    import();
    EXPECT_EQ(readRecord(show).captions, (QMap<QString, QString>{{"001-a.jpg", "Écrit à côté de la photo"},
                                                                  {"002-b.jpg", "Légende de l'appareil"}}));
    // The user's caption stays when the photo is converted again.
    updateRecord(show, [](SlideshowRecord& record) { setCaption(record, "001-a.jpg", "La mienne"); });
    addPhoto("a.jpg", green, {80, 60});
    import();
    EXPECT_EQ(readRecord(show).captions.value("001-a.jpg"), "La mienne");
}

TEST_F(ImportPlanTest, ChangedPhotoOrOtherBoxIsConvertedAgain)
{
    addPhoto("a.jpg", red, {1600, 1200});
    addPhoto("b.jpg", red, {1600, 1200});
    import();
    const ino_t b = inodeOf(images + "/002-b.jpg");
    addPhoto("a.jpg", green, {1600, 1200});
    import();
    EXPECT_TRUE(near(decode(images + "/001-a.jpg").at(1, 1), green));
    EXPECT_EQ(inodeOf(images + "/002-b.jpg"), b);

    import(true); // the comments column: a narrower box
    EXPECT_EQ(decode(images + "/002-b.jpg").size, QSize(810, 608));
}

TEST_F(ImportPlanTest, AFileTheImportDidNotWriteIsNeverReplaced)
{
    addPhoto("a.jpg");
    addPhoto("b.jpg");
    addPhoto("c.jpg");
    writeBytes(images + "/001-a.jpg", "the user's own");
    // A link named like a target, pointing outside: neither it nor what it names is written.
    const QString outside = dir.filePath("outside.jpg");
    writeBytes(outside, "outside");
    ASSERT_TRUE(QFile::link(outside, images + "/002-b.jpg"));
    EXPECT_EQ(import(), QStringList({"      Photo ignorée: \"a.jpg\" (un fichier du même nom existe déjà).",
                                     "      Photo ignorée: \"b.jpg\" (un fichier du même nom existe déjà).",
                                     doneLine(show, 1), ""}));
    EXPECT_EQ(readBytes(images + "/001-a.jpg"), "the user's own");
    EXPECT_EQ(readBytes(outside), "outside");
    EXPECT_TRUE(QFileInfo(images + "/002-b.jpg").isSymLink());

    // An image the import wrote and the user then replaced is the user's.
    writeBytes(images + "/003-c.jpg", "retouched by hand");
    ASSERT_TRUE(QFile::remove(originals + "/c.jpg"));
    import();
    EXPECT_EQ(readBytes(images + "/003-c.jpg"), "retouched by hand");
}

TEST_F(ImportPlanTest, AFileTakingARenumberedNameAfterPlanningStopsThePreparation)
{
    addPhoto("a.jpg");
    addPhoto("b.jpg");
    import();
    addPhoto("0.jpg"); // 001-a and 002-b are to move one place on
    PhotoImport plan = planPhotoImport(originals, show, false);
    ASSERT_EQ(plan.moves.size(), 2);
    writeBytes(images + "/003-b.jpg", "the user's own"); // taken since the plan was made
    EXPECT_THROW(prepareImageFolder(plan), Error);
    EXPECT_EQ(readBytes(images + "/003-b.jpg"), "the user's own");
    EXPECT_EQ(imageFiles().size(), 3);
}

TEST_P(ImportSafetyTest, AnImportStoppedPartWayStillKnowsTheImagesItWrote)
{
    addPhoto("a.jpg");
    addPhoto("b.jpg");
    // Stopped after the first photo, the record not written again: as after a crash.
    PhotoImport plan = planPhotoImport(originals, show, false, withDouble);
    prepareImageFolder(plan);
    const ImportedPhoto first = importOriginal(plan, 0);
    ASSERT_TRUE(first.image.has_value());
    if (withDouble) {
        ASSERT_TRUE(QFileInfo::exists(doubles + "/001-a.jpg"));
    }

    ASSERT_TRUE(QFile::remove(originals + "/a.jpg"));
    EXPECT_EQ(import(), QStringList({doneLine(show, 1), ""}));
    EXPECT_EQ(imageFiles(), QStringList({"001-b.jpg"}));
    EXPECT_EQ(doubleFiles(), withDouble ? QStringList({"001-b.jpg"}) : QStringList());
}

// The process killed after its first photo: the names it had planned are
// still free, and the user's files that take two of them are the user's.
TEST_P(ImportSafetyTest, ACrashLeavesTheImportNoClaimOnNamesItHadNotWrittenYet)
{
    const char* const folders = "KELVORA_TEST_IMPORT_FOLDERS";
    if (inChildRun()) {
        const QStringList paths = qEnvironmentVariable(folders).split(u'\n');
        ASSERT_EQ(paths.size(), 2);
        // One worker: two photos at most are under way when the first is delivered.
        JobRunner runner(1);
        runAndWait(runner, photoImportJob(runner, planPhotoImport(paths[0], paths[1], false, withDouble),
                                          [](int, const QString&) { ::raise(SIGKILL); }, {}));
        FAIL() << "not killed";
    }
    const QString letters = "abcdefghijkl";
    for (const QChar letter : letters)
        addPhoto(QString(letter) + ".jpg");
    QProcessEnvironment environment;
    environment.insert(folders, originals + "\n" + show);
    // What the child makes for itself stays here, since nothing removes it after the kill.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("child")));
    environment.insert("TMPDIR", dir.filePath("child"));
    const ChildRun run = runTestInChild({}, environment);
    ASSERT_TRUE(run.reachedTest) << run.output.toStdString();
    ASSERT_FALSE(run.output.contains("not killed")) << run.output.toStdString();
    ASSERT_TRUE(QFileInfo::exists(images + "/001-a.jpg")) << "the first photo was not written";
    ASSERT_FALSE(QFileInfo::exists(images + "/011-k.jpg"));
    const ino_t first = inodeOf(images + "/001-a.jpg");
    if (withDouble) {
        ASSERT_TRUE(QFileInfo::exists(doubles + "/001-a.jpg")) << "the first photo's double image was not written";
    }
    const ino_t firstDouble = inodeOf(doubles + "/001-a.jpg");

    writeBytes(images + "/011-k.jpg", "the user's own k");
    writeBytes(images + "/012-l.jpg", "the user's own l");
    if (withDouble) {
        ASSERT_FALSE(QFileInfo::exists(doubles + "/010-j.jpg"));
        writeBytes(doubles + "/010-j.jpg", "the user's own j at twice the size");
        writeBytes(doubles + "/012-l.jpg", "the user's own l at twice the size");
    }
    ASSERT_TRUE(QFile::remove(originals + "/l.jpg"));
    EXPECT_EQ(import(), QStringList({"      Photo ignorée: \"k.jpg\" (un fichier du même nom existe déjà).",
                                     doneLine(show, 10), ""}));
    EXPECT_EQ(readBytes(images + "/011-k.jpg"), "the user's own k");
    EXPECT_EQ(readBytes(images + "/012-l.jpg"), "the user's own l");
    EXPECT_EQ(inodeOf(images + "/001-a.jpg"), first) << "the image written before the crash is not known as written";
    EXPECT_EQ(imageFiles().size(), 12);
    if (withDouble) {
        EXPECT_EQ(readBytes(doubles + "/010-j.jpg"), "the user's own j at twice the size");
        EXPECT_EQ(readBytes(doubles + "/012-l.jpg"), "the user's own l at twice the size");
        EXPECT_EQ(inodeOf(doubles + "/001-a.jpg"), firstDouble) << "the double image written before the crash is not known";
        EXPECT_TRUE(recordsDouble("001-a.jpg"));
        EXPECT_FALSE(readRecord(show).imported.value("010-j.jpg").doubleWritten.exists());
        // k was skipped; l's is the user's: the others' are the import's.
        EXPECT_EQ(doubleFiles().size(), 11);
    }
}

// An earlier version recorded the names an import was about to write before
// it wrote them: such a name is no claim on what the user put there.
TEST_P(ImportSafetyTest, ANameRecordedWithoutTheStampOfAFileIsNoClaimOnIt)
{
    addPhoto("a.jpg");
    addPhoto("b.jpg");
    SlideshowRecord record;
    for (const char* name : {"001-a.jpg", "002-b.jpg", "003-c.jpg"})
        record.imported.insert(name, {name + 4, name + 4, {1, 1}, {1200, 810}, importConversion(), {}, {}});
    writeRecord(show, record);
    writeBytes(images + "/002-b.jpg", "the user's own b");
    writeBytes(images + "/003-c.jpg", "the user's own c");
    QDir().mkpath(doubles);
    writeBytes(doubles + "/003-c.jpg", "the user's own c at twice the size");
    EXPECT_EQ(import(), QStringList({"      Photo ignorée: \"b.jpg\" (un fichier du même nom existe déjà).",
                                     doneLine(show, 1), ""}));
    EXPECT_EQ(readBytes(images + "/002-b.jpg"), "the user's own b");
    EXPECT_EQ(readBytes(images + "/003-c.jpg"), "the user's own c");
    EXPECT_TRUE(near(decode(images + "/001-a.jpg").at(1, 1), red));
    EXPECT_EQ(readRecord(show).imported.keys(), QStringList{"001-a.jpg"});
    EXPECT_EQ(readBytes(doubles + "/003-c.jpg"), "the user's own c at twice the size");
    EXPECT_EQ(doubleFiles(), withDouble ? QStringList({"001-a.jpg", "003-c.jpg"}) : QStringList{"003-c.jpg"});
    EXPECT_EQ(recordsDouble("001-a.jpg"), withDouble);
}

// A file that takes a name while the import runs, after the plan found it
// free, is left as it is.
TEST_P(ImportSafetyTest, AFileThatTakesAPlannedNameDuringTheImportIsNotReplaced)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"})
        addPhoto(name);
    JobRunner runner(1);
    QStringList report;
    runAndWait(runner, photoImportJob(runner, planPhotoImport(originals, show, false, withDouble),
                                      [&](int index, const QString& line) {
        if (index == 0) {
            writeBytes(images + "/006-f.jpg", "the user's own f");
            if (withDouble)
                writeBytes(doubles + "/005-e.jpg", "the user's own e at twice the size");
        }
        if (!line.isEmpty())
            report.append(line);
    }, {}));
    EXPECT_EQ(report, QStringList{"      Photo ignorée: \"f.jpg\" (un fichier du même nom existe déjà)."});
    EXPECT_EQ(readBytes(images + "/006-f.jpg"), "the user's own f");
    EXPECT_FALSE(readRecord(show).imported.contains("006-f.jpg"));
    EXPECT_EQ(folderEntries(images).size(), 6) << "a hidden file is left";
    if (withDouble) {
        // e is imported, without an image at twice the density of its own.
        EXPECT_EQ(imageFiles().value(4), "005-e.jpg");
        EXPECT_EQ(readBytes(doubles + "/005-e.jpg"), "the user's own e at twice the size");
        EXPECT_FALSE(readRecord(show).imported.value("005-e.jpg").doubleWritten.exists());
        EXPECT_TRUE(recordsDouble("004-d.jpg"));
        EXPECT_EQ(folderEntries(doubles).size(), 5) << "a hidden file is left";
    }
}

// Two windows on one slideshow: what the other one writes into the record
// while an import runs stays, its captions following their images.
TEST_F(ImportPlanTest, WhatAnotherWindowWritesWhileTheImportRunsStays)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        addPhoto(name);
    import();
    addPhoto("0.jpg"); // every photo moves one place on
    ASSERT_TRUE(QFile::remove(originals + "/b.jpg"));
    const PhotoImport plan = planPhotoImport(originals, show, false);
    // Before the import starts, and while it runs.
    updateRecord(show, [](SlideshowRecord& record) {
        setCaption(record, "001-a.jpg", "Au bord du lac");
        record.fields = SlideshowFields{};
        record.fields->title = "Lavaux";
    });
    JobRunner runner(1);
    runAndWait(runner, photoImportJob(runner, plan, [&](int index, const QString&) {
        if (index == 0)
            updateRecord(show, [](SlideshowRecord& record) {
                setCaption(record, "003-c.jpg", "Retour");
                record.publication = Publication{"sftp", "photos.example.org", "22", "anne", "www/lac", {}, {}};
            });
    }, {}));

    EXPECT_EQ(imageFiles(), QStringList({"001-0.jpg", "002-a.jpg", "003-c.jpg"}));
    const SlideshowRecord record = readRecord(show);
    EXPECT_EQ(record.captions, (QMap<QString, QString>{{"002-a.jpg", "Au bord du lac"}, {"003-c.jpg", "Retour"}}));
    ASSERT_TRUE(record.fields.has_value());
    EXPECT_EQ(record.fields->title, "Lavaux");
    ASSERT_TRUE(record.publication.has_value());
    EXPECT_EQ(record.publication->server, "photos.example.org");
    EXPECT_EQ(record.imported.keys(), imageFiles());
    for (auto image = record.imported.begin(); image != record.imported.end(); ++image)
        EXPECT_TRUE(image->written.isSameFile(linkStampOf(QFile::encodeName(images + "/" + image.key()))))
            << image.key().toStdString();
    EXPECT_EQ(folderEntries(show), QStringList({".kelvora.json", "images_h810"}));
}

TEST_F(ImportPlanTest, LongAndNonUtf8NamesImport)
{
    // 248 bytes of name: the imported name fits, a temporary name 8 bytes longer would not.
    const QString fits = QString(120, u'é') + "xxxx";
    // 253 bytes: the imported name would not fit; its stem is cut before a whole "é".
    const QString cut = QString(124, u'é') + "z";
    addPhoto(fits + ".jpg");
    addPhoto(cut + ".jpg");
    savePicture(solidPicture(64, 48, blue).get(), dir.filePath("latin1.jpg"));
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("latin1.jpg")).constData(),
                       (QFile::encodeName(originals) + "/\xe9t\xe9.jpg").constData()),
              0);

    EXPECT_EQ(import(), QStringList({doneLine(show, 3), ""}));
    EXPECT_EQ(imageFiles(),
              QStringList({"001-" + QString(123, u'é') + ".jpg", "002-" + fits + ".jpg", "003-été.jpg"}));
    EXPECT_TRUE(near(decode(images + "/003-été.jpg").at(1, 1), blue));
}

TEST_F(ImportPlanTest, AnImageThatCannotBeWrittenIsSkippedAndTheImportGoesOn)
{
    addPhoto("a.jpg");
    addPhoto("b.jpg");
    // The record of an import stopped before it wrote "001-a.jpg", where a folder now stands.
    SlideshowRecord record;
    record.imported.insert("001-a.jpg", {"a.jpg", "a.jpg", {1, 1}, {1200, 810}, importConversion(), {}, {}});
    writeRecord(show, record);
    ASSERT_TRUE(QDir(images).mkpath("001-a.jpg/inside"));
    EXPECT_EQ(import(), QStringList({"      Photo ignorée: \"a.jpg\" (un dossier du même nom existe déjà).",
                                     doneLine(show, 1), ""}));
    EXPECT_EQ(imageFiles(), QStringList({"001-a.jpg", "002-b.jpg"}));
    EXPECT_TRUE(QFileInfo::exists(images + "/001-a.jpg/inside"));
}

TEST_F(ImportPlanTest, ImageFolderThatCannotBeWrittenStopsTheImport)
{
    addPhoto("a.jpg");
    show = dir.filePath("missing");
    const PhotoImport plan = planPhotoImport(originals, show, false);
    JobRunner runner(1);
    try {
        runAndWait(runner, photoImportJob(runner, plan, [](int, const QString&) {}, {}));
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Unable to create file \"" + show + "/.kelvora.json\"");
    }
    EXPECT_FALSE(QFileInfo::exists(show));
}

TEST_F(ImportPlanTest, OriginalsInTheImageFolderPlanNothing)
{
    addPhoto("a.jpg");
    EXPECT_TRUE(planPhotoImport(images, show, false).originalsAreImages);
    EXPECT_EQ(planPhotoImport(images, show, false).count(), 0);
    EXPECT_TRUE(planPhotoImport(images + "/", show, false).originalsAreImages);
    ASSERT_TRUE(QFile::link(images, dir.filePath("link")));
    EXPECT_TRUE(planPhotoImport(dir.filePath("link"), show, false).originalsAreImages);
    EXPECT_FALSE(planPhotoImport(show, show, false).originalsAreImages); // the slideshow folder itself is fine
}

TEST_F(ImportPlanTest, DamagedRecordIsReportedAndLeftAsItWas)
{
    addPhoto("a.jpg");
    import();
    const QByteArray damaged = "{\"version\": 1, \"imported\": {\"001-a.jpg\": ";
    writeBytes(recordPath(show), damaged);
    const PhotoImport plan = planPhotoImport(originals, show, false);
    ASSERT_TRUE(plan.recordError.has_value());
    EXPECT_EQ(*plan.recordError, "Fichier du diaporama illisible: \"" + show +
                                     "/.kelvora.json\" (JSON invalide à l'octet 41)");
    // Without its record the import knows no image as its own: it replaces none.
    EXPECT_EQ(import(), QStringList({"      Photo ignorée: \"a.jpg\" (un fichier du même nom existe déjà).",
                                     doneLine(show, 0), ""}));
    EXPECT_EQ(readBytes(recordPath(show)), damaged);
}

// The modern presentation: every imported photo also at twice the density,
// under its image's name; the comments column's box is doubled too.
TEST_F(ImportPlanTest, TheModernPresentationWritesEveryPhotoAtTwoDensities)
{
    withDouble = true;
    addPhoto("a.jpg", red, {3000, 2000});
    addPhoto("b.png", green, {1600, 1200}); // within twice the box: not enlarged
    addPhoto("c.jpg", blue, {300, 200});
    const struct {
        const char* name;
        bool withComments;
        QSize single, twice;
        Colour colour;
    } cases[] = {
        {"001-a.jpg", false, {1200, 800}, {2400, 1600}, red},
        {"002-b.jpg", false, {1080, 810}, {1600, 1200}, green},
        {"003-c.jpg", false, {300, 200}, {300, 200}, blue},
        {"001-a.jpg", true, {810, 540}, {1620, 1080}, red},
        {"002-b.jpg", true, {810, 608}, {1600, 1200}, green},
        {"003-c.jpg", true, {300, 200}, {300, 200}, blue},
    };
    for (const bool withComments : {false, true}) {
        SCOPED_TRACE(withComments ? "narration" : "slideshow");
        EXPECT_EQ(import(withComments), QStringList({doneLine(show, 3), ""}));
        EXPECT_EQ(imageFiles(), QStringList({"001-a.jpg", "002-b.jpg", "003-c.jpg"}));
        EXPECT_EQ(folderEntries(doubles), imageFiles());
        for (const auto& c : cases) {
            if (c.withComments != withComments)
                continue;
            SCOPED_TRACE(c.name);
            const Decoded single = decode(images + "/" + c.name), twice = decode(doubles + "/" + c.name);
            EXPECT_EQ(single.size, c.single);
            EXPECT_EQ(twice.size, c.twice);
            EXPECT_TRUE(near(twice.at(1, 1), c.colour)) << ::show(twice.at(1, 1));
            EXPECT_TRUE(recordsDouble(c.name));
        }
    }
}

// Images at twice the density follow their images: renamed with them when
// the import renumbers (along a chain of names too), removed with them when
// their original is gone, converted again with them when it changed.
TEST_F(ImportPlanTest, ImagesAtTwiceTheDensityFollowTheirImages)
{
    withDouble = true;
    addPhoto("a.jpg", red);
    addPhoto("a.png", green);
    addPhoto("b.jpg", blue);
    addPhoto("c.jpg", white);
    import();
    const ino_t aJpg = inodeOf(doubles + "/001-a.jpg"), aPng = inodeOf(doubles + "/002-a.jpg");

    addPhoto("a.jpe", blue);             // first: 001-a moves to 002-a, which moves to 003-a
    ASSERT_TRUE(QFile::remove(originals + "/b.jpg"));
    addPhoto("c.jpg", green, {80, 60});  // changed: converted again
    EXPECT_EQ(import(), QStringList({doneLine(show, 4), ""}));
    EXPECT_EQ(imageFiles(), QStringList({"001-a.jpg", "002-a.jpg", "003-a.jpg", "004-c.jpg"}));
    EXPECT_EQ(folderEntries(doubles), imageFiles());
    EXPECT_EQ(inodeOf(doubles + "/002-a.jpg"), aJpg);
    EXPECT_EQ(inodeOf(doubles + "/003-a.jpg"), aPng);
    const Colour colours[] = {blue, red, green, green};
    for (int i = 0; i < 4; ++i) {
        const QString name = imageFiles().value(i);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(near(decode(doubles + "/" + name).at(1, 1), colours[i]));
        EXPECT_TRUE(recordsDouble(name));
    }
    EXPECT_EQ(decode(doubles + "/004-c.jpg").size, QSize(80, 60));
}

// What the user put beside the images is never the import's: an image copied
// by hand gets no image at twice the density, and one at twice the density
// the user made or replaced is neither replaced nor removed. One of the
// import's goes when its image is no longer the import's, so that it never
// stands for what the user put there.
TEST_F(ImportPlanTest, TheUsersFilesAtTwiceTheDensityAreNeverTheImports)
{
    withDouble = true;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        addPhoto(name);
    import();
    writeBytes(images + "/zz-carte.jpg", "copied by hand");
    writeBytes(doubles + "/zz-plan.jpg", "made by hand");
    writeBytes(doubles + "/001-a.jpg", "a at twice the size, retouched");
    writeBytes(images + "/002-b.jpg", "b retouched");
    ASSERT_TRUE(QFile::remove(originals + "/a.jpg")); // every photo moves one place back

    EXPECT_EQ(import(), QStringList({doneLine(show, 2), ""}));
    EXPECT_EQ(imageFiles(), QStringList({"001-b.jpg", "002-b.jpg", "002-c.jpg", "zz-carte.jpg"}));
    EXPECT_EQ(doubleFiles(), QStringList({"001-a.jpg", "001-b.jpg", "002-c.jpg", "zz-plan.jpg"}));
    EXPECT_EQ(readBytes(doubles + "/001-a.jpg"), "a at twice the size, retouched");
    EXPECT_EQ(readBytes(doubles + "/zz-plan.jpg"), "made by hand");
    EXPECT_EQ(readBytes(images + "/002-b.jpg"), "b retouched");
    EXPECT_EQ(readRecord(show).imported.keys(), QStringList({"001-b.jpg", "002-c.jpg"}));
    EXPECT_TRUE(recordsDouble("001-b.jpg"));
    EXPECT_TRUE(recordsDouble("002-c.jpg"));

    // Nothing changed: nothing is written, nor asked of the user's files.
    const ino_t kept = inodeOf(doubles + "/001-b.jpg");
    EXPECT_EQ(import(), QStringList({doneLine(show, 2), ""}));
    EXPECT_EQ(inodeOf(doubles + "/001-b.jpg"), kept);
    EXPECT_EQ(doubleFiles(), QStringList({"001-a.jpg", "001-b.jpg", "002-c.jpg", "zz-plan.jpg"}));

    // Retouched, one is the user's, whatever the presentation: the record forgets it.
    writeBytes(doubles + "/002-c.jpg", "c at twice the size, retouched");
    withDouble = false;
    import();
    EXPECT_FALSE(readRecord(show).imported.value("002-c.jpg").doubleWritten.exists());
    EXPECT_EQ(readBytes(doubles + "/002-c.jpg"), "c at twice the size, retouched");
}

// The presentation may change between imports: the modern one gives kept
// photos the image at twice the density they lack, and keeps their images;
// the classic one writes none, yet takes the ones there with their images
// when it renumbers them.
TEST_F(ImportPlanTest, SwitchingPresentationsKeepsEachImageAtTwiceTheDensityWithItsPhoto)
{
    addPhoto("a.jpg", red, {3000, 2000});
    addPhoto("b.jpg", green, {3000, 2000});
    import();
    EXPECT_FALSE(QFileInfo::exists(doubles));
    const ino_t a = inodeOf(images + "/001-a.jpg");

    withDouble = true;
    EXPECT_EQ(import(), QStringList({doneLine(show, 2), ""}));
    EXPECT_EQ(inodeOf(images + "/001-a.jpg"), a) << "a kept photo is converted again";
    EXPECT_EQ(doubleFiles(), imageFiles());
    EXPECT_EQ(decode(doubles + "/001-a.jpg").size, QSize(2400, 1600));
    EXPECT_TRUE(near(decode(doubles + "/002-b.jpg").at(1, 1), green));
    EXPECT_TRUE(recordsDouble("001-a.jpg"));
    EXPECT_TRUE(recordsDouble("002-b.jpg"));
    const ino_t aTwice = inodeOf(doubles + "/001-a.jpg");

    withDouble = false;
    addPhoto("0.jpg", blue);
    import();
    EXPECT_EQ(imageFiles(), QStringList({"001-0.jpg", "002-a.jpg", "003-b.jpg"}));
    EXPECT_EQ(doubleFiles(), QStringList({"002-a.jpg", "003-b.jpg"}));
    EXPECT_EQ(inodeOf(doubles + "/002-a.jpg"), aTwice);
    EXPECT_TRUE(recordsDouble("002-a.jpg"));
    EXPECT_TRUE(recordsDouble("003-b.jpg"));

    withDouble = true;
    import();
    EXPECT_EQ(doubleFiles(), imageFiles());
    EXPECT_TRUE(near(decode(doubles + "/001-0.jpg").at(1, 1), blue));
    EXPECT_EQ(inodeOf(doubles + "/002-a.jpg"), aTwice);
}

INSTANTIATE_TEST_SUITE_P(Presentations, ImportSafetyTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Modern" : "Classic"; });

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
