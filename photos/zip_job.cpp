#include "photos/zip_job.h"

#include "jobs/single_job.h"

JobRunner::Job originalsZipJob(JobRunner& runner, const QString& originalsFolder, const QString& slideshowFolder,
                               const QString& zipName, const FileStamp& replaceable,
                               std::function<void(int done, int count)> progress,
                               std::function<void(const JobRunner::Result&, const OriginalsZip&)> finished)
{
    const auto pack = [&runner, originalsFolder, slideshowFolder, zipName, replaceable] {
        return zipOriginals(
            originalsFolder, slideshowFolder, zipName, replaceable,
            [&runner](int done, int count) { runner.postProgress(done, count); },
            [&runner] { return runner.cancelRequested(); });
    };
    const auto packed = [finished = std::move(finished)](const JobRunner::Result& result,
                                                          std::optional<OriginalsZip> zip) {
        // What is on disk decides: a cancel that came once the archive had
        // replaced the old one is too late, and one that the packing heeded
        // left the old one as it was.
        JobRunner::Result ended = result;
        const bool written = zip && !zip->cancelled;
        if (written) {
            ended.outcome = JobRunner::Outcome::Completed;
            ended.error = {};
            ended.delivered = ended.count;
        } else if (ended.outcome == JobRunner::Outcome::Completed) {
            ended.outcome = JobRunner::Outcome::Cancelled;
            ended.delivered = 0;
        }
        finished(ended, zip.value_or(OriginalsZip{}));
    };
    return singleJob<OriginalsZip>(pack, std::move(progress), packed);
}
