#include "photos/import_job.h"

#include "jobs/ordered_job.h"
#include "photos/import_folder.h"
#include "photos/import_original.h"

#include <memory>

JobRunner::Job photoImportJob(const JobRunner& runner, const PhotoImport& plan,
                              std::function<void(int index, const QString& skippedLine)> imported,
                              std::function<void(const JobRunner::Result&)> finished)
{
    // The workers read the plan's photos and note each image they write in
    // the record's journal; the closing step folds the notes into the record
    // once every worker returned.
    auto import = std::make_shared<PhotoImport>(plan);
    prepareImageFolder(*import);
    JobRunner::Job job = orderedJob<ImportedPhoto>(
        runner, import->count(),
        [import, runner = &runner](int index) {
            return importOriginal(*import, index, [runner] { return runner->cancelRequested(); });
        },
        [imported = std::move(imported)](int index, const ImportedPhoto& photo) { imported(index, photo.skippedLine); },
        std::move(finished));
    job.closing = [import] {
        saveImportRecord(*import);
        putImportOnDisk(*import);
    };
    return job;
}
