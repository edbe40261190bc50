// The generation run without the window: the pages are written on the
// workers ahead of their turn, so a stop must leave the folder as if each
// image's pages had been written only when its turn came.
#include "jobs/job_runner.h"
#include "jobs/run_and_wait.h"
#include "slides/slide_pages.h"
#include "slides/slide_run.h"
#include "tests/support/files.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

constexpr int count = 24;

class SlideRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        dir = root.filePath("show");
        images = dir + "/images_h810";
        ASSERT_TRUE(QDir().mkpath(images));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        for (int i = 0; i < count; ++i) {
            names << QString::asprintf("%02d.jpg", i);
            ASSERT_TRUE(image.save(images + "/" + names.last(), "JPG"));
        }
    }

    SlideRun run() const { return {dir, images, names, QStringLiteral("5"), false, {}}; }

    // Runs on two workers; `shown` may stop the run from inside a delivery.
    JobRunner::Result generate(const std::function<void(int)>& shown = {})
    {
        JobRunner::Result result;
        try {
            result = runAndWait(runner, slideGenerationJob(runner, run(), [&](int index, const Picture&) {
                                    if (shown)
                                        shown(index);
                                }, {}));
        } catch (const Error& error) {
            failure = error.message();
        }
        return result;
    }

    QByteArray page(int index, bool automatic) const
    {
        const SlideImage image{index, count, names[index], 64, 48};
        return crlfBytes(automatic ? automaticPage(image, "5") : manualPage(image, false));
    }

    // The user's own files in the places of every page, each telling its name.
    void fillWithTheUsersFiles() const
    {
        for (int i = 0; i < count; ++i)
            for (const char* kind : {"-auto.html", "-manu.html"})
                writeBytes(dir + "/" + QString::number(i) + kind, "the user's " + QByteArray::number(i) + kind);
    }

    // Images 0 to written - 1 have their pages; every later page name still
    // holds the user's file, untouched; nothing else is in the folder.
    void expectPagesUpTo(int written) const
    {
        QStringList expected{"images_h810"};
        for (int i = 0; i < count; ++i)
            expected << QString("%1-auto.html").arg(i) << QString("%1-manu.html").arg(i);
        expected.sort();
        EXPECT_EQ(folderEntries(dir), expected) << "no hidden file left behind";
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            const QString number = QString::number(i);
            EXPECT_EQ(readBytes(dir + "/" + number + "-auto.html"),
                      i < written ? page(i, true) : "the user's " + number.toUtf8() + "-auto.html");
            EXPECT_EQ(readBytes(dir + "/" + number + "-manu.html"),
                      i < written ? page(i, false) : "the user's " + number.toUtf8() + "-manu.html");
        }
    }

    QTemporaryDir root;
    QString dir, images;
    QStringList names;
    JobRunner runner{2};
    QString failure;
};

TEST_F(SlideRunTest, ACancelLeavesTheFilesOfTheImagesAfterItAsTheyWere)
{
    fillWithTheUsersFiles();
    const JobRunner::Result result = generate([&](int index) {
        if (index == 5)
            runner.cancel(); // while image 5 is delivered: it still gets its pages
    });
    EXPECT_EQ(result.outcome, JobRunner::Outcome::Cancelled);
    EXPECT_EQ(result.delivered, 6);
    expectPagesUpTo(6);

    // A whole run then replaces every one of them.
    generate();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    expectPagesUpTo(count);
}

TEST_F(SlideRunTest, AnImageThatCannotBeReadStopsTheRunThereAndNothingAfterItIsReplaced)
{
    fillWithTheUsersFiles();
    writeBytes(images + "/" + names[9], "no picture");
    int lastShown = -1;
    generate([&](int index) { lastShown = index; });
    EXPECT_EQ(failure, "Not a JPEG file: starts with 0x6e 0x6f");
    EXPECT_EQ(lastShown, 8);
    expectPagesUpTo(9);
}

TEST_F(SlideRunTest, APageThatCannotBeWrittenStopsTheRunAfterItsImageIsShown)
{
    fillWithTheUsersFiles();
    // Image 7's manual page cannot replace a folder: its automatic page is
    // put in place, as when the pages were written at their turn.
    QFile::remove(dir + "/7-manu.html");
    ASSERT_TRUE(QDir().mkdir(dir + "/7-manu.html"));
    int lastShown = -1;
    generate([&](int index) { lastShown = index; });
    EXPECT_EQ(failure, QString("Unable to create file \"%1/7-manu.html\"").arg(dir));
    EXPECT_EQ(lastShown, 7);
    EXPECT_EQ(readBytes(dir + "/7-auto.html"), page(7, true));
    ASSERT_TRUE(QDir().rmdir(dir + "/7-manu.html"));
    writeBytes(dir + "/7-manu.html", "the user's 7-manu.html");
    writeBytes(dir + "/7-auto.html", "the user's 7-auto.html");
    expectPagesUpTo(7);
}

TEST_F(SlideRunTest, APageKeepsItsPermissionsAndALinkedPageIsWrittenWhereTheLinkLeads)
{
    writeBytes(dir + "/3-auto.html", "old");
    ASSERT_EQ(::chmod(QFile::encodeName(dir + "/3-auto.html").constData(), 0640), 0);
    writeBytes(root.filePath("elsewhere.html"), "old");
    ASSERT_TRUE(QFile::link(root.filePath("elsewhere.html"), dir + "/4-manu.html"));
    generate();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(dir + "/3-auto.html").constData(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(dir + "/3-auto.html"), page(3, true));
    EXPECT_TRUE(QFileInfo(dir + "/4-manu.html").isSymLink());
    EXPECT_EQ(readBytes(root.filePath("elsewhere.html")), page(4, false));
    for (const QString& entry : folderEntries(dir) + folderEntries(root.path()))
        EXPECT_FALSE(entry.startsWith('.')) << entry.toStdString();
}

} // namespace
