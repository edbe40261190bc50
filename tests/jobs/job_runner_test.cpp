#include "jobs/job_progress.h"
#include "jobs/job_runner.h"
#include "jobs/ordered_job.h"
#include "jobs/run_and_wait.h"
#include "text/error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

using Outcome = JobRunner::Outcome;

// What a job did, seen from its callbacks.
struct Trace {
    std::vector<int> delivered;
    std::atomic<int> working{0};    // items inside `work` right now
    std::atomic<int> maxAhead{0};   // most items started and not yet delivered
    std::atomic<int> started{0};
    std::atomic<int> deliveredCount{0};
    int workingAtEnd = -1;
    std::optional<JobRunner::Result> result;
};

enum class Stop { None, WorkFails, DeliverFails, CancelInDelivery };

struct Case {
    const char* name;
    int count;
    Stop stop;
    int at; // the item where the job is stopped
    Outcome outcome;
    int delivered;
};

JobRunner::Job tracedJob(Trace& trace, int count, Stop stop, int at, JobRunner& runner)
{
    JobRunner::Job job;
    job.count = count;
    job.work = [&trace, stop, at](int index) {
        ++trace.working;
        const int ahead = ++trace.started - trace.deliveredCount;
        for (int seen = trace.maxAhead; ahead > seen && !trace.maxAhead.compare_exchange_weak(seen, ahead);) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (index % 3)));
        --trace.working;
        if (stop == Stop::WorkFails && index == at)
            throw Error(QStringLiteral("item %1").arg(index));
    };
    job.deliver = [&trace, &runner, stop, at](int index) {
        if (stop == Stop::DeliverFails && index == at)
            throw Error(QStringLiteral("page %1").arg(index));
        trace.delivered.push_back(index);
        ++trace.deliveredCount;
        if (stop == Stop::CancelInDelivery && index == at)
            runner.cancel();
    };
    job.finished = [&trace](const JobRunner::Result& result) {
        trace.workingAtEnd = trace.working;
        trace.result = result;
    };
    return job;
}

bool waitUntilFinished(const Trace& trace)
{
    QElapsedTimer clock;
    clock.start();
    while (!trace.result && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return trace.result.has_value();
}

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
        EXPECT_LE(trace.maxAhead, runner.maxInFlight());
        if (c.outcome == Outcome::Failed) {
            ASSERT_TRUE(trace.result->error);
            try {
                std::rethrow_exception(trace.result->error);
            } catch (const Error& error) {
                const QString expected = (c.stop == Stop::WorkFails ? QStringLiteral("item %1") : QStringLiteral("page %1"));
                EXPECT_EQ(error.message(), expected.arg(c.at));
            }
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
            thread_local std::mt19937 random(std::random_device{}());
            mostAhead = std::max(mostAhead, ++ahead);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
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
    runner.cancelAndWait();
    ASSERT_TRUE(first.result);
    EXPECT_EQ(first.result->outcome, Outcome::Cancelled);
    EXPECT_EQ(first.workingAtEnd, 0);
    EXPECT_EQ(first.delivered, upTo(first.result->delivered));
    EXPECT_LT(first.result->delivered, 50);

    Trace second;
    runner.start(tracedJob(second, 10, Stop::None, -1, runner));
    ASSERT_TRUE(waitUntilFinished(second));
    EXPECT_EQ(second.result->outcome, Outcome::Completed);
    EXPECT_EQ(second.delivered, upTo(10));
    EXPECT_EQ(first.delivered, upTo(first.result->delivered)) << "the cancelled job delivered after its end";
}

TEST(JobRunner, RunAndWaitRethrowsTheErrorThatStoppedTheJob)
{
    JobRunner runner(2);
    Trace trace;
    EXPECT_THROW(runAndWait(runner, tracedJob(trace, 5, Stop::WorkFails, 2, runner)), Error);
    EXPECT_EQ(trace.delivered, upTo(2));
}

TEST(JobProgress, TextSaysWhereTheJobIsOrWhereItWasCancelled)
{
    EXPECT_EQ(progressText(12, 200), QStringLiteral("12 / 200"));
    EXPECT_EQ(progressText(12, 200, true), QStringLiteral("Annulé: 12 / 200"));
}
