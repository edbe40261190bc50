// The ZIP of the originals as the window runs it: the outcome it reports
// is what happened on disk, whenever the cancel comes.
#include "photos/zip_job.h"
#include "tests/support/files.h"
#include "tests/support/qt_printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <latch>
#include <optional>
#include <utility>
#include <vector>

namespace {

enum class CancelAt { Never, BeforeThePacking, OnceWritten };

struct Ended {
    JobRunner::Result result;
    OriginalsZip zip;
};

} // namespace

TEST(ZipJob, TheOutcomeIsWhatHappenedOnDisk)
{
    struct Case {
        const char* name;
        CancelAt cancel;
        JobRunner::Outcome outcome;
        bool written;
    };
    const Case cases[] = {
        {"no cancel", CancelAt::Never, JobRunner::Outcome::Completed, true},
        {"a cancel before the packing", CancelAt::BeforeThePacking, JobRunner::Outcome::Cancelled, false},
        {"a cancel once the archive was written", CancelAt::OnceWritten, JobRunner::Outcome::Completed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString originals = dir.filePath("DCIM"), show = dir.filePath("show");
        QDir().mkpath(originals);
        QDir().mkpath(show);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            writeBytes(originals + "/" + name, QByteArray("photo ") + name);
        writeBytes(show + "/photos.zip", "the earlier archive");

        JobRunner runner(2);
        std::vector<std::pair<int, int>> steps;
        std::optional<Ended> ended;
        JobRunner::Job job = originalsZipJob(
            runner, originals, show, "photos.zip", linkStampOf(QFile::encodeName(show + "/photos.zip")),
            [&](int done, int count) { steps.emplace_back(done, count); },
            [&](const JobRunner::Result& result, const OriginalsZip& zip) { ended = Ended{result, zip}; });
        // The test holds the item at the point where the cancel is to come.
        std::latch reached(1), go(1);
        job.work = [&, work = job.work](int index) {
            if (c.cancel == CancelAt::BeforeThePacking) {
                reached.count_down();
                go.wait();
            }
            work(index);
            if (c.cancel == CancelAt::OnceWritten)
                reached.count_down();
        };
        runner.start(job);
        if (c.cancel != CancelAt::Never) {
            // No event is handled meanwhile: the item's end is still queued
            // when the cancel comes.
            reached.wait();
            runner.cancel();
            go.count_down();
        }
        QElapsedTimer clock;
        clock.start();
        while (!ended && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(ended);

        EXPECT_EQ(ended->result.outcome, c.outcome);
        EXPECT_FALSE(ended->result.error);
        EXPECT_EQ(readBytes(show + "/photos.zip") != "the earlier archive", c.written);
        EXPECT_EQ(folderEntries(show), QStringList{"photos.zip"});
        if (c.written) {
            EXPECT_EQ(ended->zip.photos, 3);
            EXPECT_FALSE(ended->zip.cancelled);
            // One step per photo scanned for a GPS position, then one per photo packed.
            EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{
                                 {0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
        }
    }
}
