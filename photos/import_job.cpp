#include "photos/import_job.h"

#include "jobs/ordered_job.h"
#include "text/atomic_file.h"

JobRunner::Job photoImportJob(const JobRunner& runner, const PhotoImport& import,
                              std::function<void(int index, const QString& skippedLine)> imported,
                              std::function<void(const JobRunner::Result&)> finished)
{
    JobRunner::Job job = orderedJob<QString>(
        runner, int(import.originals.size()), [import](int index) { return importOriginal(import, index); },
        std::move(imported), std::move(finished));
    job.closing = [folder = import.imageFolder] { flushFolder(folder); };
    return job;
}
