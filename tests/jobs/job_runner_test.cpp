/*
 * Runs small jobs on a JobRunner and checks what their callbacks saw: which items were delivered,
 * in what order, on which thread and with what result. Items run on worker threads, while
 * deliveries, progress and the end of a job arrive on the test's own thread, through its event
 * loop or inside cancelAndWait(). tracedJob() builds a job that records itself in a Trace and can
 * fail or cancel at a chosen item; the tests wait for its result, then compare. Where timing
 * matters, latches and the cancel flag force the order of events instead of leaving it to sleeps.
 */
#include "jobs/job_runner.h"
#include "jobs/ordered_job.h"
#include "jobs/run_and_wait.h"
#include "jobs/single_job.h"
#include "tests/support/error_of.h"
#include "tests/support/qt_printers.h"
#include "text/error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Outcome = JobRunner::Outcome;

// What a job did, seen from its callbacks.
struct Trace {
    // Filled on the runner's thread by `deliver`, so it needs no lock; the atomics below are the
    // fields that `work` changes on the workers.
    std::vector<int> delivered;
    std::atomic<int> working{0};    // items inside `work` right now
    std::atomic<int> maxAhead{0};   // most items started and not yet delivered
    std::atomic<int> started{0};
    std::atomic<int> deliveredCount{0};
    // Read from `working` at the moment `finished` is called; -1 means that the job has not ended
    // yet.
    int workingAtEnd = -1;
    std::optional<JobRunner::Result> result;
};

// Where a traced job is made to stop: in `work` on a worker, or in `deliver` on the runner's
// thread, by an error or by a cancel.
enum class Stop { None, WorkFails, DeliverFails, CancelInDelivery };

struct Case {
    const char* name;
    int count;
    Stop stop;
    int at; // the item where the job is stopped
    Outcome outcome;
    int delivered;
};

// The callbacks keep references to `trace` and `runner`, so both must outlive the job. `at` is
// ignored when `stop` is None, and the cases then pass -1.
JobRunner::Job tracedJob(Trace& trace, int count, Stop stop, int at, JobRunner& runner)
{
    JobRunner::Job job;
    job.count = count;
    job.work = [&trace, stop, at](int index) {
        ++trace.working;
        // The item counts itself: if it is the fifth started and two are delivered, `ahead` is 3.
        const int ahead = ++trace.started - trace.deliveredCount;
        // Raises the maximum without a lock. A failed exchange reloads `seen`: with `ahead` 3 and
        // `seen` 2, if another worker has just stored 4, `seen` becomes 4 and the loop ends
        // without lowering it.
        for (int seen = trace.maxAhead; ahead > seen && !trace.maxAhead.compare_exchange_weak(seen, ahead);) {
        }
        // Pauses of 0, 200 and 400 microseconds in turn let later items overtake earlier ones:
        // item 3 does not pause, while item 2 takes the longest.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (index % 3)));
        // Counted down before the throw below, so that a failing item does not look as if it were
        // still running when the job ends.
        --trace.working;
        if (stop == Stop::WorkFails && index == at)
            throw Error(QStringLiteral("item %1").arg(index));
    };
    job.deliver = [&trace, &runner, stop, at](int index) {
        // Thrown before the item is recorded, so a delivery that fails at 9 leaves items 0 to 8,
        // nine in all.
        if (stop == Stop::DeliverFails && index == at)
            throw Error(QStringLiteral("page %1").arg(index));
        trace.delivered.push_back(index);
        ++trace.deliveredCount;
        // Cancelled after the item is recorded, so a cancel at 9 leaves items 0 to 9, ten in all.
        if (stop == Stop::CancelInDelivery && index == at)
            runner.cancel();
    };
    job.finished = [&trace](const JobRunner::Result& result) {
        trace.workingAtEnd = trace.working;
        trace.result = result;
    };
    return job;
}

// Handles the runner's events until `result` is set, as the window's event loop would.
bool waitFor(const std::optional<JobRunner::Result>& result)
{
    // The 30 second limit turns a job that never ends into a failed test instead of a hung one;
    // the return value tells which it was.
    QElapsedTimer clock;
    clock.start();
    while (!result && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return result.has_value();
}

bool waitUntilFinished(const Trace& trace)
{
    return waitFor(trace.result);
}

// The message of the error that stopped a job; empty when none did.
QString errorThatStopped(const JobRunner::Result& result)
{
    // The result carries an exception_ptr, and rethrowing it inside errorOf() is how its message
    // is read.
    return result.error ? errorOf([&] { std::rethrow_exception(result.error); }) : QString();
}

// The indexes 0 to count - 1, which is what an in-order delivery of `count` items must have
// recorded: upTo(3) is 0, 1, 2. A count of zero or less gives an empty list.
std::vector<int> upTo(int count)
{
    std::vector<int> indexes(std::size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i)
        indexes[std::size_t(i)] = i;
    return indexes;
}

} // namespace

TEST(JobRunner, DeliversInOrderAndStopsWhereTheJobStops)
{
    // The last column follows from where the job stops: a failure at item n leaves n delivered, a
    // cancel while delivering item n leaves n + 1. A cancel in the last delivery comes too late to
    // leave anything out, so that job counts as completed.
    const Case cases[] = {
        {"all of them", 20, Stop::None, -1, Outcome::Completed, 20},
        {"a single item", 1, Stop::None, -1, Outcome::Completed, 1},
        {"an empty list", 0, Stop::None, -1, Outcome::Completed, 0},
        {"work fails at the first", 20, Stop::WorkFails, 0, Outcome::Failed, 0},
        {"work fails in the middle", 20, Stop::WorkFails, 9, Outcome::Failed, 9},
        {"work fails at the last", 20, Stop::WorkFails, 19, Outcome::Failed, 19},
        {"delivery fails in the middle", 20, Stop::DeliverFails, 9, Outcome::Failed, 9},
        {"the single item fails", 1, Stop::WorkFails, 0, Outcome::Failed, 0},
        {"cancel at the first", 20, Stop::CancelInDelivery, 0, Outcome::Cancelled, 1},
        {"cancel in the middle", 20, Stop::CancelInDelivery, 9, Outcome::Cancelled, 10},
        {"cancel at the last", 20, Stop::CancelInDelivery, 19, Outcome::Completed, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRunner runner(3);
        Trace trace;
        runner.start(tracedJob(trace, c.count, c.stop, c.at, runner));
        ASSERT_TRUE(waitUntilFinished(trace));
        EXPECT_FALSE(runner.isRunning());
        EXPECT_EQ(trace.result->outcome, c.outcome);
        EXPECT_EQ(trace.result->delivered, c.delivered);
        EXPECT_EQ(trace.delivered, upTo(c.delivered));
        EXPECT_EQ(trace.workingAtEnd, 0) << "a worker was still running when the job ended";
        // Bounds how far the workers may run ahead of the deliveries, whatever the length of the
        // list.
        EXPECT_LE(trace.maxAhead, runner.maxInFlight());
        if (c.outcome == Outcome::Failed) {
            // The prefix tells the two sources apart: "item 9" was thrown by `work` on a worker,
            // "page 9" by `deliver`.
            const QString expected = (c.stop == Stop::WorkFails ? QStringLiteral("item %1") : QStringLiteral("page %1"));
            EXPECT_EQ(errorThatStopped(*trace.result), expected.arg(c.at));
        } else {
            EXPECT_FALSE(trace.result->error);
        }
        // Nothing of the ended job arrives later.
        QCoreApplication::processEvents();
        EXPECT_EQ(trace.delivered, upTo(c.delivered));
    }
}

TEST(JobRunner, SlowWorkersAtRandomStillDeliverInListOrder)
{
    JobRunner runner(4);
    std::vector<int> values;
    std::atomic<int> ahead{0};
    int mostAhead = 0;
    const auto job = orderedJob<int>(
        runner, 300,
        [&](int index) {
            // One generator per worker thread, since a shared one would need a lock.
            thread_local std::mt19937 random(std::random_device{}());
            mostAhead = std::max(mostAhead, ++ahead);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
            // The value is derived from the index, so a result handed over with the wrong item
            // shows up: item 3 must give 21.
            return index * 7;
        },
        [&](int, int value) {
            --ahead;
            values.push_back(value);
        },
        {});
    const JobRunner::Result result = runAndWait(runner, job);
    EXPECT_EQ(result.outcome, Outcome::Completed);
    ASSERT_EQ(values.size(), 300u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(values[std::size_t(i)], i * 7) << "at " << i;
    EXPECT_LE(mostAhead, runner.maxInFlight());
}

TEST(JobRunner, CancelAndWaitEndsTheJobBeforeReturningAndARunnerCanStartAgain)
{
    JobRunner runner(2);
    Trace first;
    runner.start(tracedJob(first, 50, Stop::None, -1, runner));
    // No event has been handled since the start, so the whole end of the job, its `finished`
    // included, has to happen inside this call.
    runner.cancelAndWait();
    ASSERT_TRUE(first.result);
    EXPECT_EQ(first.result->outcome, Outcome::Cancelled);
    EXPECT_EQ(first.workingAtEnd, 0);
    EXPECT_EQ(first.delivered, upTo(first.result->delivered));
    // The count delivered before the cancel is left open; it only has to be short of the full list
    // and to match what was recorded.
    EXPECT_LT(first.result->delivered, 50);

    // The same runner is used again: a cancel left over from the first job would stop this one
    // too.
    Trace second;
    runner.start(tracedJob(second, 10, Stop::None, -1, runner));
    ASSERT_TRUE(waitUntilFinished(second));
    EXPECT_EQ(second.result->outcome, Outcome::Completed);
    EXPECT_EQ(second.delivered, upTo(10));
    // Running the second job handled events, so a leftover delivery of the first would have been
    // recorded by now.
    EXPECT_EQ(first.delivered, upTo(first.result->delivered)) << "the cancelled job delivered after its end";
}

TEST(JobRunner, RunAndWaitRethrowsTheErrorThatStoppedTheJob)
{
    JobRunner runner(2);
    Trace trace;
    // The error must come out of runAndWait() as an exception, with items 0 and 1 already
    // delivered.
    EXPECT_THROW(runAndWait(runner, tracedJob(trace, 5, Stop::WorkFails, 2, runner)), Error);
    EXPECT_EQ(trace.delivered, upTo(2));
}

TEST(JobRunner, AnItemNotStartedWhenTheCancelComesNeverRuns)
{
    for (const bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "cancelAndWait" : "cancel");
        JobRunner runner(1); // item 0 on the one worker, item 1 waiting for it in the pool
        // `entered` tells the test that item 0 is on the worker; `released` keeps it there until
        // the cancel has been made.
        std::latch entered(1), released(1);
        std::mutex lock;
        std::vector<int> ran;
        std::optional<JobRunner::Result> result;
        JobRunner::Job job;
        job.count = 5;
        job.work = [&](int index) {
            {
                // `ran` is written on pool threads, and the lock keeps it whole if two items ever
                // ran at once.
                const std::lock_guard<std::mutex> hold(lock);
                ran.push_back(index);
            }
            if (index == 0) {
                entered.count_down();
                released.wait();
            }
        };
        job.deliver = [](int) {};
        job.finished = [&](const JobRunner::Result& end) { result = end; };
        runner.start(job);
        // Without this wait the cancel could come before item 0 had started, and `ran` might then
        // be empty.
        entered.wait();
        if (wait) {
            // cancelAndWait() returns only once item 0 has: it is let go
            // from another thread, once the cancel is in.
            std::thread opener([&] {
                // Letting item 0 go before the cancel is in would free the worker for item 1, and
                // the test would fail by chance.
                while (!runner.cancelRequested())
                    std::this_thread::yield();
                released.count_down();
            });
            runner.cancelAndWait();
            opener.join();
            ASSERT_TRUE(result) << "cancelAndWait() returned before the job ended";
        } else {
            runner.cancel();
            released.count_down();
            ASSERT_TRUE(waitFor(result));
        }
        EXPECT_EQ(ran, std::vector<int>{0}) << "an item that was waiting for a worker ran after the cancel";
        EXPECT_EQ(result->outcome, Outcome::Cancelled);
        // Item 0 did return, but only after the cancel, so not even that one is delivered.
        EXPECT_EQ(result->delivered, 0);
    }
}

// The closing step runs once, on a worker, after every item returned and
// before `finished`, however the job ended; its error fails only a job that
// had completed.
TEST(JobRunner, TheClosingStepFollowsEveryItemOnAWorkerWhateverTheEnd)
{
    struct Case {
        const char* name;
        Stop stop;
        bool closingFails;
        Outcome outcome;
        const char* error;
        int delivered;
    };
    // Every stop is at item 5 of 12: the failure leaves items 0 to 4 delivered, the cancel items 0
    // to 5. An error of the closing step shows only in the second row; in the others the earlier
    // failure or the cancel keeps its place in the result.
    const Case cases[] = {
        {"completed", Stop::None, false, Outcome::Completed, "", 12},
        {"completed, the closing fails", Stop::None, true, Outcome::Failed, "flush", 12},
        {"an item fails", Stop::WorkFails, false, Outcome::Failed, "item 5", 5},
        {"an item fails, the closing too", Stop::WorkFails, true, Outcome::Failed, "item 5", 5},
        {"cancelled", Stop::CancelInDelivery, false, Outcome::Cancelled, "", 6},
        {"cancelled, the closing fails", Stop::CancelInDelivery, true, Outcome::Cancelled, "", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRunner runner(3);
        Trace trace;
        JobRunner::Job job = tracedJob(trace, 12, c.stop, 5, runner);
        // The -1 values stand for a closing step that has not run, so that a missing one cannot
        // pass for one that saw 0 items.
        std::atomic<int> closings{0}, workingAtClosing{-1}, deliveredAtClosing{-1};
        std::atomic<QThread*> closingThread{nullptr};
        job.closing = [&, fails = c.closingFails] {
            // Recorded on the worker and checked later on the test's thread, hence the atomics.
            workingAtClosing = trace.working.load();
            deliveredAtClosing = trace.deliveredCount.load();
            closingThread = QThread::currentThread();
            ++closings;
            if (fails)
                throw Error(QStringLiteral("flush"));
        };
        int closingsAtEnd = -1;
        // Wraps the traced callback: the capture copies the old `finished` before the assignment
        // replaces it, and calling it last still sets the result that the wait looks for.
        job.finished = [&, finished = job.finished](const JobRunner::Result& result) {
            closingsAtEnd = closings;
            finished(result);
        };
        runner.start(job);
        ASSERT_TRUE(waitUntilFinished(trace));
        EXPECT_EQ(trace.result->outcome, c.outcome);
        EXPECT_EQ(errorThatStopped(*trace.result), c.error);
        EXPECT_EQ(trace.result->delivered, c.delivered);
        EXPECT_EQ(closingsAtEnd, 1) << "the closing step had not run, or ran twice, when the job ended";
        EXPECT_EQ(workingAtClosing, 0) << "an item was still running";
        EXPECT_EQ(deliveredAtClosing, c.delivered) << "an item was delivered after the closing step";
        EXPECT_NE(closingThread.load(), QThread::currentThread()) << "the closing step held up the runner's thread";
        // Gives a second closing step, were one queued, the chance to show before the count is
        // checked again.
        QCoreApplication::processEvents();
        EXPECT_EQ(closings, 1);
    }
}

TEST(JobRunner, CancelAndWaitWaitsForTheClosingStepAndWhatItSendsBackMissesTheNextJob)
{
    JobRunner runner(2);
    Trace first;
    JobRunner::Job job = tracedJob(first, 50, Stop::None, -1, runner);
    std::atomic<bool> closed{false};
    job.closing = [&] {
        // The pause is long enough for a cancelAndWait() that ignored the closing step to return
        // first and be caught by the checks below.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        closed = true;
    };
    bool closedAtEnd = false;
    job.finished = [&, finished = job.finished](const JobRunner::Result& result) {
        // Noted inside `finished`, because after the call returns it would be too late to tell
        // which of the two came first.
        closedAtEnd = closed;
        finished(result);
    };
    runner.start(job);
    runner.cancelAndWait();
    ASSERT_TRUE(first.result);
    EXPECT_TRUE(closed) << "cancelAndWait() returned before the closing step was done";
    EXPECT_TRUE(closedAtEnd) << "the job ended before its closing step";
    EXPECT_EQ(first.result->outcome, Outcome::Cancelled);

    // What the first job's workers queued, its closing step's end among it,
    // must not end this one early.
    Trace second;
    runner.start(tracedJob(second, 30, Stop::None, -1, runner));
    ASSERT_TRUE(waitUntilFinished(second));
    EXPECT_EQ(second.result->outcome, Outcome::Completed);
    EXPECT_EQ(second.delivered, upTo(30));
    EXPECT_EQ(second.workingAtEnd, 0);
}

// Progress posted from inside an item reaches the job's `progress` on the
// runner's thread, in the order it was posted, before the job ends.
TEST(JobRunner, ProgressPostedInsideAnItemFollowsOnTheRunnersThread)
{
    JobRunner runner(2);
    std::vector<std::pair<int, int>> posted;
    bool onRunnersThread = true;
    std::optional<JobRunner::Result> result;
    std::size_t postedAtEnd = 0;
    JobRunner::Job job;
    job.count = 1;
    job.work = [&](int) {
        // Seven posts, from 0 of 6 to 6 of 6, made in one go from the worker, so both a lost post
        // and a swapped one would show.
        for (int done = 0; done <= 6; ++done)
            runner.postProgress(done, 6);
    };
    job.deliver = [](int) {};
    job.progress = [&](int done, int count) {
        // One call on a wrong thread is enough to turn the flag false for good.
        onRunnersThread = onRunnersThread && QThread::currentThread() == runner.thread();
        posted.emplace_back(done, count);
    };
    job.finished = [&](const JobRunner::Result& end) {
        // The size at the end of the job is compared with the final one, to show that nothing was
        // added after `finished`.
        postedAtEnd = posted.size();
        result = end;
    };
    runner.start(job);
    ASSERT_TRUE(waitFor(result));
    EXPECT_EQ(result->outcome, Outcome::Completed);
    EXPECT_EQ(posted, (std::vector<std::pair<int, int>>{{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}}));
    EXPECT_EQ(postedAtEnd, posted.size()) << "progress came after the job ended";
    EXPECT_TRUE(onRunnersThread);
}

TEST(JobRunner, ProgressOfAnEndedJobReachesNeitherItNorTheNextJob)
{
    JobRunner runner(1);
    std::latch posted(1);
    std::vector<std::pair<int, int>> first, second;
    std::optional<JobRunner::Result> firstEnd, secondEnd;
    JobRunner::Job job;
    job.count = 1;
    job.work = [&](int) {
        runner.postProgress(7, 9);
        posted.count_down();
        // The item stays at work until the cancel is in, so 7 of 9 is posted before the cancel and
        // 8 of 9 after it: neither may arrive.
        while (!runner.cancelRequested())
            std::this_thread::yield();
        runner.postProgress(8, 9);
    };
    job.deliver = [](int) {};
    job.progress = [&](int done, int count) { first.emplace_back(done, count); };
    job.finished = [&](const JobRunner::Result& end) { firstEnd = end; };
    runner.start(job);
    // Makes sure that the first post is queued before the cancel; otherwise the case of progress
    // already on its way would go untested.
    posted.wait();
    runner.cancelAndWait(); // the posts are still queued: no event was handled since
    ASSERT_TRUE(firstEnd);

    // The job is reused with new callbacks that write to `second`, so progress left over from the
    // first run would show there as an extra entry.
    job.work = [&](int) { runner.postProgress(1, 1); };
    job.progress = [&](int done, int count) { second.emplace_back(done, count); };
    job.finished = [&](const JobRunner::Result& end) { secondEnd = end; };
    runner.start(job);
    ASSERT_TRUE(waitFor(secondEnd));
    // Handles what may still be queued, so that a late post shows before the two lists are
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(first, (std::vector<std::pair<int, int>>{})) << "progress reached a job that had ended";
    EXPECT_EQ(second, (std::vector<std::pair<int, int>>{{1, 1}})) << "the ended job's progress reached the next one";
}

// A job of one action hands `finished` what the action made however the
// job ended, a cancel heeded too late included, and nothing when it threw.
TEST(JobRunner, ASingleJobHandsOverWhatItsActionMade)
{
    // How the action ends: with its value, with an error, or with its value but only after it has
    // seen the cancel.
    enum class Ending { Returns, Throws, ReturnsOnCancel };
    const struct {
        const char* name;
        Ending ending;
        Outcome outcome;
        // What `finished` must receive: 7 whenever the action returned, even in a cancelled job,
        // and nothing when it threw.
        std::optional<int> made;
    } cases[] = {
        {"returns", Ending::Returns, Outcome::Completed, 7},
        {"throws", Ending::Throws, Outcome::Failed, std::nullopt},
        {"returns once cancelled", Ending::ReturnsOnCancel, Outcome::Cancelled, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobRunner runner(2);
        std::latch working(1);
        std::vector<std::pair<int, int>> posted;
        std::optional<JobRunner::Result> result;
        std::optional<int> made;
        const auto action = [&, ending = c.ending] {
            runner.postProgress(1, 2);
            working.count_down();
            if (ending == Ending::Throws)
                throw Error(QStringLiteral("the action failed"));
            // Passed straight through unless the case is ReturnsOnCancel, where it holds the
            // action until the cancel is in.
            while (ending == Ending::ReturnsOnCancel && !runner.cancelRequested())
                std::this_thread::yield();
            return 7;
        };
        runner.start(singleJob<int>(
            action, [&](int done, int count) { posted.emplace_back(done, count); },
            [&](const JobRunner::Result& end, std::optional<int> value) {
                result = end;
                made = value;
            }));
        if (c.ending == Ending::ReturnsOnCancel) {
            // The action must have begun before the cancel: an item that has not started when the
            // cancel comes does not run, and there would be no value to hand over.
            working.wait();
            runner.cancel();
        }
        ASSERT_TRUE(waitFor(result));
        EXPECT_EQ(result->outcome, c.outcome);
        EXPECT_EQ(made, c.made);
        // The action counts as a job of one item, whichever way it ended.
        EXPECT_EQ(result->count, 1);
        if (c.ending == Ending::Throws) {
            EXPECT_EQ(errorThatStopped(*result), "the action failed");
        }
        // The progress is compared only for the action that returned normally; the other two
        // endings leave it unchecked.
        if (c.ending == Ending::Returns) {
            EXPECT_EQ(posted, (std::vector<std::pair<int, int>>{{1, 2}}));
        }
    }
}

TEST(JobRunner, AProgressThatThrowsFailsTheJob)
{
    JobRunner runner(2);
    std::optional<JobRunner::Result> result;
    JobRunner::Job job;
    job.count = 1;
    // The item itself succeeds: the only error comes from the `progress` callback that its post
    // sets off on the runner's thread.
    job.work = [&](int) { runner.postProgress(1, 2); };
    job.deliver = [](int) {};
    job.progress = [](int, int) { throw Error(QStringLiteral("bar")); };
    job.finished = [&](const JobRunner::Result& end) { result = end; };
    runner.start(job);
    ASSERT_TRUE(waitFor(result));
    EXPECT_EQ(result->outcome, Outcome::Failed);
    EXPECT_EQ(errorThatStopped(*result), "bar");
    // The post was made before the item returned, so its error stops the job before item 0 can be
    // delivered.
    EXPECT_EQ(result->delivered, 0);
}
