#pragma once

#include "jobs/job_runner.h"
#include "photos/originals_zip.h"

#include <QString>

#include <functional>

// The ZIP of the originals as a job of one item for `runner`: the archive
// is written on a worker, `progress(done, count)` follows it on the
// runner's thread, and "Annuler" abandons it with nothing written. The
// outcome `finished` gets is what happened on disk: Completed, with what
// was packed, whenever the new archive was written, even when a cancel
// came too late to stop it. The archive replaces `replaceable` only, as
// zipOriginals() says.
JobRunner::Job originalsZipJob(JobRunner& runner, const QString& originalsFolder, const QString& slideshowFolder,
                               const QString& zipName, const FileStamp& replaceable,
                               std::function<void(int done, int count)> progress,
                               std::function<void(const JobRunner::Result&, const OriginalsZip&)> finished);
