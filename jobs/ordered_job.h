#pragma once

#include "jobs/job_runner.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A job whose items each make a value on a worker that is then handed, in
// list order, to `deliver` on the runner's thread. The values wait in as
// many slots as the runner keeps items in flight. `deliver` may take
// the value by reference and change it: it is the job's own copy.
//
// Values made for items after the stop point are never delivered: the
// job's closing step drops them, once every item has returned and before
// `finished`, so a value that owns something outside the program (a file
// written ahead) lets it go in time. A job that sets a closing step of its
// own calls this one first, or its leftover values go only with the job.
template <typename Value, typename Work, typename Deliver>
JobRunner::Job orderedJob(const JobRunner& runner, int count, Work work, Deliver deliver,
                          std::function<void(const JobRunner::Result&)> finished)
{
    const int slotCount = runner.maxInFlight();
    auto values = std::make_shared<std::vector<std::optional<Value>>>(std::size_t(slotCount));
    JobRunner::Job job;
    job.count = count;
    job.work = [values, slotCount, work = std::move(work)](int index) {
        (*values)[std::size_t(index % slotCount)].emplace(work(index));
    };
    job.deliver = [values, slotCount, deliver = std::move(deliver)](int index) {
        std::optional<Value>& value = (*values)[std::size_t(index % slotCount)];
        Value taken = std::move(*value);
        value.reset();
        deliver(index, taken);
    };
    job.closing = [values] {
        for (std::optional<Value>& value : *values)
            value.reset();
    };
    job.finished = std::move(finished);
    return job;
}
