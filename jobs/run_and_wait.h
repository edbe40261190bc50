#pragma once

#include "jobs/job_runner.h"

// Runs a job to its end on `runner`, handling the events of the calling
// thread meanwhile, for callers without a window (benchmarks, tools).
// Rethrows the error of a failed job; returns the job's result otherwise.
JobRunner::Result runAndWait(JobRunner& runner, JobRunner::Job job);
