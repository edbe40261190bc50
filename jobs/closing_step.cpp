/*
 * Wraps a job's end callback: the step runs first, in the same call, so `finished` sees an outcome
 * that already counts its error.
 */
#include "jobs/closing_step.h"

std::function<void(const JobRunner::Result&)> withClosingStep(std::function<void()> step,
                                                             std::function<void(const JobRunner::Result&)> finished)
{
    return [step = std::move(step), finished = std::move(finished)](const JobRunner::Result& result) {
        // The result arrives const, so a failed step is recorded in a copy.
        JobRunner::Result ended = result;
        try {
            step();
        } catch (...) {
            if (ended.outcome == JobRunner::Outcome::Completed) {
                ended.outcome = JobRunner::Outcome::Failed;
                ended.error = std::current_exception();
            }
        }
        if (finished)
            finished(ended);
    };
}
