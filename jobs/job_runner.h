#pragma once

#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <functional>
#include <vector>

// Runs the items of a job on a pool of worker threads and hands them back
// to the thread that owns the runner (the window's) strictly in list order.
//
// Only a bounded number of items is in flight at once, two per worker: an
// item is started only when the item that many places before it has been
// delivered, so what the items hold in memory is bounded by the workers,
// not by the length of the list. The job stops at the first item that
// fails, on its worker or when delivered, and on cancel; an item that had
// not started when the cancel came never runs. The job ends only once
// every worker it started has returned and its closing step is done, so
// nothing it started is still running when `finished` is called.
class JobRunner : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Completed, Failed, Cancelled };

    struct Result {
        Outcome outcome = Outcome::Completed;
        std::exception_ptr error; // what stopped a failed job
        int delivered = 0;        // items delivered, all of them before the stop point
        int count = 0;
    };

    struct Job {
        int count = 0;
        // On a worker thread, for any index, in any order; throws to fail the item.
        std::function<void(int index)> work;
        // On the runner's thread, for 0, 1, 2, ... in turn, after that
        // item's work returned; throws to stop the job there.
        std::function<void(int index)> deliver;
        // On a worker thread, once every item has returned, however the job
        // ended: what must follow the items without holding up the window,
        // such as putting what they wrote on disk. An error from it fails a
        // job that had completed and is dropped for one that had stopped.
        std::function<void()> closing;
        // On the runner's thread, for what the items post through
        // postProgress(); throws to stop the job. May be left empty.
        std::function<void(int done, int count)> progress;
        // On the runner's thread, once, when the job has ended. It must not throw.
        std::function<void(const Result& result)> finished;
    };

    explicit JobRunner(int workers = QThread::idealThreadCount(), QObject* parent = nullptr);
    ~JobRunner() override; // cancels, waits for the workers, and calls nothing back

    int maxInFlight() const { return 2 * workers_; }
    bool isRunning() const { return running_; }

    // Starts a job; a runner runs one job at a time. An empty job without a
    // closing step is finished before start() returns.
    void start(Job job);

    // No item is delivered and no item starts after this returns;
    // `finished` comes with Cancelled once the items already running have
    // returned and the closing step is done. Does nothing when no job runs
    // or the job is already stopping.
    void cancel();

    // Cancels, waits for the items already running and for the closing
    // step, and calls `finished` before returning.
    void cancelAndWait();

    // Whether the job was told to stop: long items may poll it to return early.
    bool cancelRequested() const { return cancelRequested_.load(std::memory_order_relaxed); }

    // From inside an item's work, on any thread: hands `done` of `count` to
    // the job's `progress` on the runner's thread. What arrives once the job
    // that posted it has ended is dropped, and never reaches a later job.
    void postProgress(int done, int count);

signals:
    void runningChanged(bool running);

private:
    void submitMore();
    void completed(unsigned run, int index, std::exception_ptr error);
    void deliverReady();
    void stop(Outcome outcome, std::exception_ptr error = {});
    void finishWhenIdle();
    void startClosing();
    void finish();

    const int workers_;
    QThreadPool pool_;
    Job job_;
    bool running_ = false;
    bool stopping_ = false;
    bool delivering_ = false;
    bool closing_ = false; // the closing step was handed to the pool
    // Tells what a worker sends back for an ended job from the current job's;
    // read by workers when they post progress.
    std::atomic<unsigned> run_{0};
    int submitted_ = 0;
    int delivered_ = 0;
    int inFlight_ = 0;
    Result result_;
    // Per slot (index modulo maxInFlight): has the item returned, and how.
    std::vector<char> done_;
    std::vector<std::exception_ptr> errors_;
    // Written by the closing step's worker, read once it has returned.
    std::exception_ptr closingError_;
    std::atomic<bool> cancelRequested_{false};
};
