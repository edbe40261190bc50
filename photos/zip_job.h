#pragma once

#include "jobs/job_runner.h"
#include "photos/originals_zip.h"

#include <QString>

#include <functional>

// The ZIP of the originals as a job of one item for `runner`: the archive
// is written on a worker, `progress(done, count)` follows it on the
// runner's thread, and "Annuler" abandons it with nothing written. On a
// completed job, `finished` gets what was packed.
JobRunner::Job originalsZipJob(JobRunner& runner, const QString& originalsFolder, const QString& slideshowFolder,
                               const QString& zipName, std::function<void(int done, int count)> progress,
                               std::function<void(const JobRunner::Result&, const OriginalsZip&)> finished);
