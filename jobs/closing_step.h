#pragma once

#include "jobs/job_runner.h"

#include <functional>

// `finished` preceded by a closing step that runs however the job ended,
// such as putting what it wrote on disk: an error from that step fails a
// job that had completed, and is dropped for one that had already stopped.
std::function<void(const JobRunner::Result&)> withClosingStep(std::function<void()> step,
                                                             std::function<void(const JobRunner::Result&)> finished);
