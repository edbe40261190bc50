#include "photos/zip_job.h"

#include <QMetaObject>

#include <memory>

JobRunner::Job originalsZipJob(JobRunner& runner, const QString& originalsFolder, const QString& slideshowFolder,
                               const QString& zipName, std::function<void(int done, int count)> progress,
                               std::function<void(const JobRunner::Result&, const OriginalsZip&)> finished)
{
    auto packed = std::make_shared<OriginalsZip>();
    JobRunner::Job job;
    job.count = 1;
    job.work = [&runner, packed, originalsFolder, slideshowFolder, zipName, progress](int) {
        *packed = zipOriginals(
            originalsFolder, slideshowFolder, zipName,
            [&runner, progress](int done, int count) {
                QMetaObject::invokeMethod(
                    &runner, [progress, done, count] { progress(done, count); }, Qt::QueuedConnection);
            },
            [&runner] { return runner.cancelRequested(); });
    };
    job.deliver = [](int) {};
    job.finished = [packed, finished = std::move(finished)](const JobRunner::Result& result) {
        JobRunner::Result ended = result;
        if (ended.outcome == JobRunner::Outcome::Completed && packed->cancelled)
            ended.outcome = JobRunner::Outcome::Cancelled;
        finished(ended, *packed);
    };
    return job;
}
