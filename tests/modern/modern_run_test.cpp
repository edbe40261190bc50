// The modern run without the window: what it notes in the slideshow's
// record, and the pages and thumbnails of photos no longer in the list that
// the next run removes, when and only when they are still the files it
// wrote.
#include "jobs/job_runner.h"
#include "jobs/run_and_wait.h"
#include "record/slideshow_record.h"
#include "slides/modern/modern_run.h"
#include "tests/support/files.h"
#include "tests/support/qt_printers.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

const QStringList photos{"001-Château.jpg", "002-Tour.jpg", "003-Lac.png"};

class ModernRunFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        dir = root.filePath("show");
        images = dir + "/images_h810";
        makeSlideshow();
    }

    // The slideshow folder afresh, its three photos in it.
    void makeSlideshow() const
    {
        QDir(dir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(images));
        for (const QString& name : photos)
            addPhoto(name);
    }

    void addPhoto(const QString& name) const
    {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(images + "/" + name, name.endsWith(".png") ? "PNG" : "JPG"));
    }

    // A run over the photos of `names`, on two workers; its error, if any.
    QString generate(const QStringList& names)
    {
        const ModernRun run{{dir, images, names, QStringLiteral("5"), false, {}}, QStringLiteral("Album"), {}};
        try {
            runAndWait(runner, modernGenerationJob(runner, run, [](int, const Picture&) {}, {}));
        } catch (const Error& error) {
            return error.message();
        }
        return {};
    }

    // Every path the record names is the very file there now.
    void expectRecordNames(const QStringList& paths) const
    {
        const SlideshowRecord record = readRecord(dir);
        EXPECT_EQ(record.modernFiles.keys(), paths);
        for (auto file = record.modernFiles.begin(); file != record.modernFiles.end(); ++file)
            EXPECT_TRUE(file->isSameFile(linkStampOf(QFile::encodeName(dir + "/" + file.key()))))
                << file.key().toStdString();
    }

    QTemporaryDir root;
    JobRunner runner{2};
    QString dir, images;
};

} // namespace

TEST_F(ModernRunFiles, NotesThePagesAndThumbnailsItWrote)
{
    const QStringList all{"chateau.html",           "lac.html", "tour.html", "vignettes/001-Château.jpg",
                          "vignettes/002-Tour.jpg", "vignettes/003-Lac.png"};
    ASSERT_EQ(generate(photos), QString());
    expectRecordNames(all);
    // Written again, each is noted again by its new stamp; nothing else of
    // the record is made up.
    ASSERT_EQ(generate(photos), QString());
    expectRecordNames(all);
    const SlideshowRecord record = readRecord(dir);
    EXPECT_TRUE(record.imported.isEmpty() && record.captions.isEmpty() && record.archives.isEmpty() && !record.fields
                && !record.publication);
}

// The tower is taken out of the list: its page and thumbnail go when they
// are still the program's files; anything else the user changed, made or
// left in their place stays, as do the classic pages of an earlier run.
TEST_F(ModernRunFiles, RemovesOnlyTheFilesItWroteOfPhotosNoLongerListed)
{
    struct Case {
        const char* name;
        std::function<void()> change; // after the first run
        QStringList kept;             // of the tower's page and thumbnail
    };
    const QString page = dir + "/tour.html", thumbnail = dir + "/vignettes/002-Tour.jpg";
    const QString outside = root.filePath("outside.html");
    const std::vector<Case> cases{
        {"both the program's", [] {}, {}},
        {"the page changed by hand", [&] { writeBytes(page, "<p>my own notes</p>"); }, {"tour.html"}},
        {"the thumbnail replaced",
         [&] {
             QFile::remove(thumbnail);
             writeBytes(thumbnail, "the user's own");
         },
         {"vignettes/002-Tour.jpg"}},
        {"a link in place of the page",
         [&] {
             QFile::remove(page);
             ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(page).constData()), 0);
         },
         {"tour.html"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSlideshow();
        writeBytes(outside, "somewhere else");
        writeBytes(dir + "/0-auto.html", "a classic page");
        QDir().mkpath(dir + "/vignettes");
        writeBytes(dir + "/vignettes/notes.txt", "the user's");
        ASSERT_EQ(generate(photos), QString());
        c.change();
        const QByteArray pageBefore = QFileInfo(page).isSymLink() ? QByteArray() : readBytes(page);
        const QByteArray thumbnailBefore = readBytes(thumbnail);
        QFile::remove(images + "/002-Tour.jpg");

        ASSERT_EQ(generate({photos[0], photos[2]}), QString());
        EXPECT_EQ(QFileInfo(page).exists() || QFileInfo(page).isSymLink(), c.kept.contains("tour.html"));
        EXPECT_EQ(QFileInfo::exists(thumbnail), c.kept.contains("vignettes/002-Tour.jpg"));
        if (c.kept.contains("tour.html") && !QFileInfo(page).isSymLink()) {
            EXPECT_EQ(readBytes(page), pageBefore);
        }
        if (c.kept.contains("vignettes/002-Tour.jpg")) {
            EXPECT_EQ(readBytes(thumbnail), thumbnailBefore);
        }
        EXPECT_EQ(readBytes(outside), "somewhere else");
        EXPECT_EQ(readBytes(dir + "/0-auto.html"), "a classic page");
        EXPECT_EQ(readBytes(dir + "/vignettes/notes.txt"), "the user's");
        // What stays is the user's now: the record forgets it.
        expectRecordNames({"chateau.html", "lac.html", "vignettes/001-Château.jpg", "vignettes/003-Lac.png"});
    }
}

// A run that stops writes no page, so the pages of the run before still
// name the tower: its files stay, and the next run that completes removes
// them.
TEST_F(ModernRunFiles, ARunThatStopsRemovesNothing)
{
    ASSERT_EQ(generate(photos), QString());
    QFile::remove(images + "/002-Tour.jpg");
    writeBytes(images + "/004-Cassée.jpg", "not a picture");
    EXPECT_NE(generate({photos[0], photos[2], "004-Cassée.jpg"}), QString());
    // Nor is a page or thumbnail written ahead of the stop left under a hidden name.
    for (const QString& folder : {dir, dir + "/vignettes"})
        EXPECT_EQ(QDir(folder).entryList({".kelvora-*"}, QDir::Files | QDir::Hidden), QStringList())
            << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir + "/tour.html"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/vignettes/002-Tour.jpg"));
    expectRecordNames({"chateau.html", "lac.html", "tour.html", "vignettes/001-Château.jpg", "vignettes/002-Tour.jpg",
                       "vignettes/003-Lac.png"});

    ASSERT_EQ(generate({photos[0], photos[2]}), QString());
    EXPECT_FALSE(QFileInfo::exists(dir + "/tour.html"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/vignettes/002-Tour.jpg"));
}

// A record that cannot be read is left as it is, and so is every file: the
// program no longer knows which are its own.
TEST_F(ModernRunFiles, AnUnreadableRecordKeepsEveryFile)
{
    ASSERT_EQ(generate(photos), QString());
    writeBytes(recordPath(dir), "{ damaged");
    QFile::remove(images + "/002-Tour.jpg");
    ASSERT_EQ(generate({photos[0], photos[2]}), QString());
    EXPECT_EQ(readBytes(recordPath(dir)), "{ damaged");
    EXPECT_TRUE(QFileInfo::exists(dir + "/tour.html"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/vignettes/002-Tour.jpg"));
}
