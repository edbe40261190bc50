/*
 * Measures how much of a first import is saved when the same slideshow folder is imported into
 * again. printReimport() calls importInto() once on the fresh folder, five times with nothing
 * changed, and once after adding a photo. The order matters, because each import builds on the
 * results the one before it left in the folder.
 */
#include "bench/import_bench_modes.h"

#include "bench/bench_support.h"
#include "folder/slideshow_folder.h"
#include "jobs/run_and_wait.h"
#include "photos/import_job.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One import into `slideshow` as the window runs it; the photos it converted.
int importInto(const QString& originals, const QString& slideshow, int workers)
{
    JobRunner runner(workers);
    const PhotoImport import = planPhotoImport(originals, slideshow, false);
    runAndWait(runner, photoImportJob(runner, import, [](int, const QString&) {}, {}));
    // The count comes from the plan, which was made before the job ran, and takes in just the
    // photos whose step is Convert.
    return int(std::count_if(import.photos.begin(), import.photos.end(),
                             [](const PlannedPhoto& photo) { return photo.step == PlannedPhoto::Step::Convert; }));
}

} // namespace

void printReimport(const QString& originals, const QString& slideshow, int workers, const QByteArray& jpeg)
{
    QDir().mkpath(imageFolderOf(slideshow));
    QElapsedTimer clock;
    clock.start();
    // This count is later printed as the number of photos, so `slideshow` must start without the
    // results of an earlier import.
    const int first = importInto(originals, slideshow, workers);
    const double firstMs = double(clock.nsecsElapsed()) / 1e6;
    std::vector<double> again;
    int unchanged = 0;
    for (int run = 0; run < 5; ++run) {
        clock.restart();
        // Adds up over all five runs, so the figure printed is their total and not that of one
        // run.
        unchanged += importInto(originals, slideshow, workers);
        again.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(again.begin(), again.end());
    // DSC_0000 sorts before DSC_0001, the first name photoFolder() gives, and so lands at the
    // front. It is removed again after the timing.
    save(originals + "/DSC_0000.JPG", jpeg);
    clock.restart();
    const int inserted = importInto(originals, slideshow, workers);
    const double insertedMs = double(clock.nsecsElapsed()) / 1e6;
    QFile::remove(originals + "/DSC_0000.JPG");
    std::printf("\nre-import of %d photos, %d workers:\n", first, workers);
    std::printf("  first import                 %8.1f ms\n", firstMs);
    // After sorting, index 2 of the five times is the median. With a first import of 2000 ms and a
    // median of 50 ms the line shows 2.50 %.
    std::printf("  nothing changed (median of 5) %7.1f ms   %5.2f %% of the first, %d converted\n", again[2],
                100 * again[2] / firstMs, unchanged);
    std::printf("  one photo added at the front %8.1f ms   %5.2f %% of the first, %d converted\n", insertedMs,
                100 * insertedMs / firstMs, inserted);
}
