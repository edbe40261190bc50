/*
 * Blocks the caller in a local event loop until the job's `finished` has run.
 */
#include "jobs/run_and_wait.h"

#include <QEventLoop>

JobRunner::Result runAndWait(JobRunner& runner, JobRunner::Job job)
{
    QEventLoop loop;
    JobRunner::Result result;
    bool ended = false;
    job.finished = [&, finished = std::move(job.finished)](const JobRunner::Result& end) {
        if (finished)
            finished(end);
        result = end;
        ended = true;
        loop.quit();
    };
    runner.start(std::move(job));
    // A job can end inside start(); a quit() before exec() is lost, so the loop would never
    // return.
    if (!ended)
        loop.exec();
    if (result.error)
        std::rethrow_exception(result.error);
    return result;
}
