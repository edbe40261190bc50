/*
 * Compares how the import and the bare floor scale with the number of workers. For each folder it
 * queues a floor run and an import run per worker count, takes the medians from medianOf(), and
 * divides the one-worker time by each of them.
 */
#include "bench/import_bench_modes.h"

#include "bench/bench_support.h"
#include "bench/import_bench_support.h"
#include "bench/import_floor.h"
#include "photos/import_photo.h"

#include <cstdio>
#include <functional>
#include <vector>

void printWorkers(const QString& root, const QString& outputs, int cores, int runs)
{
    const std::vector<FloorCase> cases = floorCases(root);
    const QSize box = importBox(false);
    std::vector<int> counts;
    // Powers of two below `cores`, then `cores` itself once: 6 cores give 1, 2, 4, 6 and 8 give 1,
    // 2, 4, 8.
    for (int n = 1; n < cores; n *= 2)
        counts.push_back(n);
    counts.push_back(cores);
    std::printf("\nSpeed-up from n workers (import) or n processes (floor) over one, median of %d runs\n\n  %-40s", runs,
                "");
    for (const int n : counts)
        std::printf("  %2d: floor import ratio", n);
    std::printf("\n");
    for (const FloorCase& c : cases) {
        if (c.what.startsWith(QStringLiteral("mixed")) || c.what.contains(QStringLiteral("P3")))
            continue;
        std::vector<std::function<double()>> works;
        for (const int n : counts) {
            // `n` is captured by value because the closures run after this loop has ended.
            works.push_back([&, n] { return floorOnProcesses(c.files, box, n, root); });
            works.push_back([&, n] { return msOf([&] { importAll(c.folder, outputs, n); }); });
        }
        const std::vector<double> ms = medianOf(runs, works);
        std::printf("  %-40s", qPrintable(c.what));
        for (std::size_t i = 0; i < counts.size(); ++i) {
            // Floor times sit at even indexes and import times at odd ones, in the order they were
            // queued. A floor going from 800 to 200 ms gives 4.00, an import from 1000 to 312.5 ms
            // gives 3.20, and the ratio is 0.80.
            const double floor = ms[0] / ms[2 * i], import = ms[1] / ms[2 * i + 1];
            std::printf("      %5.2f  %5.2f  %4.2f", floor, import, import / floor);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}
