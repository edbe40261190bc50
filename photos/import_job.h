#pragma once

#include "jobs/job_runner.h"
#include "photos/import_plan.h"

#include <QString>

#include <functional>

// The import as a job for `runner`. The image folder is made ready first
// (prepareImageFolder(), before this returns; its errors are thrown from
// here); then the photos are converted on the runner's workers, several at
// once, each written into the image folder as soon as it is done;
// `imported(index, skippedLine)` follows on the runner's thread in import
// order, with the report line of a photo that was skipped (empty for one
// that was imported or kept). A full disk or an image folder that cannot be
// written stops the job with that error. However the job ends, its record
// is written and what was written is put on disk, on a worker, before
// `finished` is called.
JobRunner::Job photoImportJob(const JobRunner& runner, const PhotoImport& import,
                              std::function<void(int index, const QString& skippedLine)> imported,
                              std::function<void(const JobRunner::Result&)> finished);
