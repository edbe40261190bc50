/*
 * Compares the cost per photo of importing 200 and 2,000 small JPEGs, to show whether time or
 * memory grows with the size of the folder. One JPEG is written once and hard-linked under
 * numbered names, so a large folder costs almost no disk space. Each run imports both folders
 * through childImport, and the medians of time and peak are printed side by side.
 */
#include "bench/import_bench_modes.h"

#include "bench/bench_support.h"
#include "bench/import_bench_support.h"
#include "photos/memory_budget.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <unistd.h>

void printCount(const QString& root, int cores, int runs)
{
    const QByteArray jpeg = cameraLikeJpeg(1600, 1200);
    QDir().mkpath(root);
    const QString first = root + "/photo.JPG";
    save(first, jpeg);
    // A link whose name already exists fails and ends the process, so `root` has to be a fresh
    // folder.
    for (const int count : {200, 2000}) {
        const QString folder = root + QString::asprintf("/%d", count);
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i)
            if (::link(QFile::encodeName(first).constData(),
                       QFile::encodeName(folder + QString::asprintf("/DSC_%04d.JPG", i + 1)).constData()) != 0)
                std::exit(1);
    }
    QDir().mkpath(root + "/out");
    const auto child = [&](int count) { return childImport(root + QString::asprintf("/%d", count), root + "/out", cores); };
    std::vector<double> ms200, ms2000;
    std::vector<qint64> peak200, peak2000;
    for (int run = 0; run < runs; ++run) {
        // The two sizes alternate within a run, so a slow spell of the machine touches both
        // medians.
        const auto [a, pa] = child(200);
        const auto [b, pb] = child(2000);
        ms200.push_back(a / 200);
        ms2000.push_back(b / 2000);
        peak200.push_back(pa);
        peak2000.push_back(pb);
    }
    for (auto* v : {&ms200, &ms2000})
        std::sort(v->begin(), v->end());
    for (auto* v : {&peak200, &peak2000})
        std::sort(v->begin(), v->end());
    // The upper middle of the sorted figures: index 1 of 3 runs, index 2 of 4. At least one run is
    // needed.
    const std::size_t m = std::size_t(runs) / 2;
    std::printf("\n1600 x 1200 JPEGs on %d workers, each import a process of its own, median of %d runs:\n", cores,
                runs);
    std::printf("  200 photos    %6.2f ms a photo   peak %5lld MB\n", ms200[m], peak200[m] / MB);
    std::printf("  2,000 photos  %6.2f ms a photo   peak %5lld MB\n", ms2000[m], peak2000[m] / MB);
    std::printf("  2,000 against 200: %.2f x a photo (goal at most 1.1 x), peak %+lld MB; budget %lld MB\n",
                ms2000[m] / ms200[m], (peak2000[m] - peak200[m]) / MB, defaultDecodeBudget() / MB);
}
