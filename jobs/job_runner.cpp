#include "jobs/job_runner.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

JobRunner::JobRunner(int workers, QObject* parent) : QObject(parent), workers_(std::max(1, workers))
{
    pool_.setMaxThreadCount(workers_);
}

JobRunner::~JobRunner()
{
    cancelRequested_ = true;
    pool_.waitForDone();
}

void JobRunner::start(Job job)
{
    Q_ASSERT(!running_);
    job_ = std::move(job);
    running_ = true;
    stopping_ = false;
    closing_ = false;
    closingError_ = {};
    ++run_;
    submitted_ = delivered_ = inFlight_ = 0;
    result_ = Result{Outcome::Completed, {}, 0, job_.count};
    done_.assign(std::size_t(maxInFlight()), 0);
    errors_.assign(std::size_t(maxInFlight()), {});
    cancelRequested_ = false;
    emit runningChanged(true);
    if (job_.count <= 0) {
        stop(Outcome::Completed);
        finishWhenIdle();
        return;
    }
    submitMore();
}

void JobRunner::submitMore()
{
    const int limit = std::min(job_.count, delivered_ + maxInFlight());
    for (; !stopping_ && submitted_ < limit; ++submitted_) {
        const int index = submitted_;
        ++inFlight_;
        pool_.start([this, run = run_.load(), index, work = job_.work] {
            std::exception_ptr error;
            // An item still waiting for a worker when the cancel came is
            // dropped: closing the window waits only for those running.
            if (!cancelRequested() && run == run_) {
                try {
                    work(index);
                } catch (...) {
                    error = std::current_exception();
                }
            }
            // Queued to the runner's thread; dropped by Qt if the runner is gone by then.
            QMetaObject::invokeMethod(
                this, [this, run, index, error] { completed(run, index, error); }, Qt::QueuedConnection);
        });
    }
}

void JobRunner::postProgress(int done, int count)
{
    QMetaObject::invokeMethod(
        this,
        [this, run = run_.load(), done, count] {
            if (run != run_ || !running_ || !job_.progress)
                return;
            try {
                job_.progress(done, count);
            } catch (...) {
                stop(Outcome::Failed, std::current_exception());
                if (!delivering_)
                    finishWhenIdle();
            }
        },
        Qt::QueuedConnection);
}

void JobRunner::completed(unsigned run, int index, std::exception_ptr error)
{
    if (run != run_ || !running_)
        return;
    --inFlight_;
    const std::size_t slot = std::size_t(index % maxInFlight());
    done_[slot] = 1;
    errors_[slot] = std::move(error);
    if (!stopping_)
        deliverReady();
    finishWhenIdle();
}

void JobRunner::deliverReady()
{
    while (!stopping_ && delivered_ < job_.count) {
        const std::size_t slot = std::size_t(delivered_ % maxInFlight());
        if (!done_[slot])
            return;
        done_[slot] = 0;
        if (std::exception_ptr error = std::exchange(errors_[slot], {})) {
            stop(Outcome::Failed, error);
            return;
        }
        delivering_ = true;
        try {
            job_.deliver(delivered_);
        } catch (...) {
            delivering_ = false;
            stop(Outcome::Failed, std::current_exception());
            return;
        }
        delivering_ = false;
        ++delivered_;
        result_.delivered = delivered_;
        if (delivered_ == job_.count) {
            // A cancel that came while the last item was delivered is too
            // late: the job has done all it had to.
            stopping_ = false;
            stop(Outcome::Completed);
        } else {
            submitMore();
        }
    }
}

void JobRunner::stop(Outcome outcome, std::exception_ptr error)
{
    if (stopping_)
        return;
    stopping_ = true;
    result_.outcome = outcome;
    result_.error = std::move(error);
}

void JobRunner::cancel()
{
    if (!running_ || stopping_)
        return;
    cancelRequested_ = true;
    stop(Outcome::Cancelled);
    if (!delivering_) // a cancel from inside a delivery ends the job once that delivery returns
        finishWhenIdle();
}

void JobRunner::cancelAndWait()
{
    if (!running_)
        return;
    cancel();
    pool_.waitForDone();
    // The workers' completions are still queued: they belong to a job that
    // is over now and will be ignored.
    inFlight_ = 0;
    finishWhenIdle();
    if (running_ && closing_) {
        pool_.waitForDone();
        finish(); // the closing step's own word that it is done is ignored in turn
    }
}

void JobRunner::finishWhenIdle()
{
    if (!running_ || !stopping_ || inFlight_ > 0 || delivering_ || closing_)
        return;
    if (job_.closing)
        startClosing();
    else
        finish();
}

void JobRunner::startClosing()
{
    closing_ = true;
    pool_.start([this, run = run_.load(), closing = job_.closing] {
        try {
            closing();
        } catch (...) {
            closingError_ = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                if (run == run_ && running_)
                    finish();
            },
            Qt::QueuedConnection);
    });
}

void JobRunner::finish()
{
    if (closingError_ && result_.outcome == Outcome::Completed) {
        result_.outcome = Outcome::Failed;
        result_.error = closingError_;
    }
    running_ = false;
    ++run_;
    const Job job = std::exchange(job_, {});
    const Result result = result_;
    emit runningChanged(false);
    if (job.finished)
        job.finished(result);
}
