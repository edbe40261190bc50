#include "photos/zip_job.h"

#include <memory>
#include <optional>

JobRunner::Job originalsZipJob(JobRunner& runner, const QString& originalsFolder, const QString& slideshowFolder,
                               const QString& zipName, std::function<void(int done, int count)> progress,
                               std::function<void(const JobRunner::Result&, const OriginalsZip&)> finished)
{
    // Set once zipOriginals() returned: it tells whether the archive was written.
    auto packed = std::make_shared<std::optional<OriginalsZip>>();
    JobRunner::Job job;
    job.count = 1;
    job.work = [&runner, packed, originalsFolder, slideshowFolder, zipName](int) {
        *packed = zipOriginals(
            originalsFolder, slideshowFolder, zipName, [&runner](int done, int count) { runner.postProgress(done, count); },
            [&runner] { return runner.cancelRequested(); });
    };
    job.deliver = [](int) {};
    job.progress = std::move(progress);
    job.finished = [packed, finished = std::move(finished)](const JobRunner::Result& result) {
        // What is on disk decides: a cancel that came once the archive had
        // replaced the old one is too late, and one that the packing heeded
        // left the old one as it was.
        JobRunner::Result ended = result;
        const bool written = packed->has_value() && !(*packed)->cancelled;
        if (written) {
            ended.outcome = JobRunner::Outcome::Completed;
            ended.error = {};
            ended.delivered = ended.count;
        } else if (ended.outcome == JobRunner::Outcome::Completed) {
            ended.outcome = JobRunner::Outcome::Cancelled;
            ended.delivered = 0;
        }
        finished(ended, packed->value_or(OriginalsZip{}));
    };
    return job;
}
