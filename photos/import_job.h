#pragma once

#include "jobs/job_runner.h"
#include "photos/import_plan.h"

#include <QString>

#include <functional>

// The import as a job for `runner`: the photos are converted on its
// workers, several at once, each written into the image folder as soon as
// it is done; `imported(index, skippedLine)` then follows on the runner's
// thread in import order, with the report line of a photo that was skipped
// (empty for one that was imported). A photo whose target cannot be
// written stops the job with that error. What was written is put on disk
// before `finished` is called.
JobRunner::Job photoImportJob(const JobRunner& runner, const PhotoImport& import,
                              std::function<void(int index, const QString& skippedLine)> imported,
                              std::function<void(const JobRunner::Result&)> finished);
