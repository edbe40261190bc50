#pragma once

#include "jobs/job_runner.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// A job of one long action, such as writing an archive or publishing: the
// item's end is the job's, and there is nothing to hand over in turn.
// `work` runs once on a worker; it may post its own steps through the
// runner's postProgress(), which `progress` follows on the runner's thread,
// and poll cancelRequested(). `finished` gets the job's end with what
// `work` returned, or none when it threw or a cancel came before it started.
template <typename Value, typename Work>
JobRunner::Job singleJob(Work work, std::function<void(int done, int count)> progress,
                         std::function<void(const JobRunner::Result&, std::optional<Value> made)> finished)
{
    auto made = std::make_shared<std::optional<Value>>();
    JobRunner::Job job;
    job.count = 1;
    job.work = [made, work = std::move(work)](int) { made->emplace(work()); };
    job.deliver = [](int) {};
    job.progress = std::move(progress);
    job.finished = [made, finished = std::move(finished)](const JobRunner::Result& result) {
        finished(result, std::move(*made));
    };
    return job;
}
