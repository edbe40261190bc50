// Times the probe on generated photo-like JPEG and PNG files against a bare
// library decode of the same file at the same scale, and against a
// full-scale decode into a whole-picture buffer.
//
//   probe_bench [runs]      (build with -DKELVORA_BENCH=ON, Release)
#include "slides/probe/preview_size.h"
#include "slides/probe/probe.h"
#include "bench/bench_support.h"
#include "tests/probe/picture_writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// One generated picture and its encoding. `progressive` matters only for a JPEG; `name` is just
// the label in the table.
struct Case {
    const char* name;
    int width, height;
    bool png;
    bool progressive;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Nine runs by default. atoi() gives 0 for text that is not a number, and the lower bound
    // turns that into one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    // Holds the generated pictures and is deleted with them when main() returns.
    QTemporaryDir folder;
    const Case cases[] = {
        {"JPEG baseline", 1200, 810, false, false},   {"JPEG baseline", 6000, 4000, false, false},
        {"JPEG progressive", 1200, 810, false, true}, {"JPEG progressive", 6000, 4000, false, true},
        {"PNG", 1200, 810, true, false},              {"PNG", 6000, 4000, true, false},
    };
    std::printf("median of %d runs, ms per image\n", runs);
    std::printf("%-30s %9s %9s %5s %9s %11s %11s\n", "picture", "probe", "bare", "scale", "full", "probe/bare",
                "full/probe");
    for (const Case& c : cases) {
        // The "p" keeps the progressive file apart from the baseline one of the same size:
        // 1200x810p.jpg beside 1200x810.jpg.
        const QString path = folder.filePath(QStringLiteral("%1x%2%3.%4")
                                                 .arg(c.width)
                                                 .arg(c.height)
                                                 .arg(c.progressive ? "p" : "")
                                                 .arg(c.png ? "png" : "jpg"));
        const auto row = [&](int y, unsigned char* out) { photoRow(c.width, c.height, y, out); };
        save(path, c.png ? writePng(c.width, c.height, row) : writeJpeg(c.width, c.height, row, {JCS_RGB, c.progressive}));
        // Decodes with the bare library, at full scale if `full` is set and otherwise at the
        // reduced scale. Its return value is the scale in eighths, which the timed runs ignore.
        const auto bare = [&](bool full) { return c.png ? barePng(path, full) : bareJpeg(path, full); };
        // The order of the closures fixes the order of the results: the probe, the reduced decode,
        // the full decode.
        const std::vector<double> ms =
            medianMs(runs, {[&] { probePicture(path); }, [&] { bare(false); }, [&] { bare(true); }});
        const double probe = ms[0], scaled = ms[1], full = ms[2];
        const QString name = QStringLiteral("%1 %2 x %3 (%4 KB)")
                                 .arg(QLatin1String(c.name))
                                 .arg(c.width)
                                 .arg(c.height)
                                 .arg(QFile(path).size() / 1024);
        // bare(false) runs once more here, untimed, just for the scale it returns. With 12 ms for
        // the probe, 10 ms for the bare decode and 60 ms for the full one, the last two columns
        // show 1.20 and 5.00, which meets both goals.
        std::printf("%-30s %9.2f %9.2f %3u/8 %9.2f %11.2f %11.2f\n", qPrintable(name), probe, scaled, bare(false), full,
                    probe / scaled, full / probe);
    }
    // The goals are printed for the reader to compare. Nothing checks them, and missing one does
    // not change the exit code.
    std::printf("goals: probe/bare <= 1.2; full/probe >= 4 for the 6000 x 4000 baseline JPEG\n");
}
