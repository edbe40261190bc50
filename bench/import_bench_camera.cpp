/*
 * Times importAll on generated folders of JPEGs against starting one vipsthumbnail or ImageMagick
 * process per photo, then prints the cost per photo. printCamera prepares the folders, hands five
 * closures to medianMs and reads the medians back by position. The external tools go through
 * runEach, and all variants are given the same outputs folder.
 */
#include "bench/import_bench_modes.h"

#include "bench/bench_support.h"
#include "bench/import_bench_support.h"
#include "folder/slideshow_folder.h"
#include "photos/vips_image.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Only the last suffix is replaced, so "a.b.png" becomes "a.b.jpg"; sources differing only in that
// suffix would share one output.
QString outputOf(const QString& outputs, const QString& source)
{
    return outputs + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".jpg");
}

// Runs the processes one after another, waiting for each. A nonzero result, including a failure to
// start, ends the whole benchmark, so a failed run never counts as a fast one.
void runEach(const QString& program, const QStringList& sources,
             const std::function<QStringList(const QString& source)>& arguments)
{
    for (const QString& source : sources)
        if (QProcess::execute(program, arguments(source)) != 0) {
            std::fprintf(stderr, "%s failed\n", qPrintable(program));
            std::exit(1);
        }
}

} // namespace

void printCamera(const QString& root, const QByteArray& jpeg, int cores, int runs)
{
    const QStringList twenty = photoFolder(root + "/20", 20, jpeg);
    photoFolder(root + "/200", 200, jpeg);
    const QString outputs = root + "/out";
    QDir().mkpath(imageFolderOf(outputs));
    std::printf("%lld KB a photo, %d cores, median of %d runs\n\n", qint64(jpeg.size() / 1024), cores, runs);

    // The order here fixes what ms[0] to ms[4] mean below.
    const std::vector<double> ms = medianMs(
        runs, {
                  [&] { importAll(root + "/20", outputs, cores); },
                  [&] { importAll(root + "/20", outputs, 1); },
                  [&] {
                      runEach("vipsthumbnail", twenty, [&](const QString& source) {
                          return QStringList{source, "--size", "1200x810",
                                             "-o", outputOf(outputs, source) + "[Q=88,strip]"};
                      });
                  },
                  // The real ImageMagick, whatever stands in for it earlier in the PATH.
                  [&] {
                      runEach("/usr/bin/convert", twenty, [&](const QString& source) {
                          // No shell is involved, so ">" reaches convert literally, where it means
                          // shrink only.
                          return QStringList{source, "-resize", "1200x810>", "-quality", "88", outputOf(outputs, source)};
                      });
                  },
                  [&] { importAll(root + "/200", outputs, cores); },
              });
    // The divisors must match the folder sizes above: 1000 ms for the 200 photos gives 5 ms each.
    const double kelvora = ms[0] / 20, oneThread = ms[1] / 20, vipsthumbnail = ms[2] / 20, convert = ms[3] / 20,
                 kelvora200 = ms[4] / 200;

    std::printf("per photo, 6000 x 4000 JPEG into 1200 x 810, quality 88:\n");
    std::printf("  Kelvora, %d workers          %8.1f ms\n", cores, kelvora);
    std::printf("  Kelvora, one worker          %8.1f ms\n", oneThread);
    std::printf("  vipsthumbnail, one a photo   %8.1f ms   %5.1f x Kelvora\n", vipsthumbnail, vipsthumbnail / kelvora);
    std::printf("  ImageMagick convert -resize  %8.1f ms   %5.1f x Kelvora\n", convert, convert / kelvora);
    std::printf("\nKelvora per photo, %d workers: %.1f ms at 20 photos, %.1f ms at 200 (%.2f x)\n", cores, kelvora,
                kelvora200, kelvora200 / kelvora);
    // Counts this process only, not the child processes.
    std::printf("libvips memory at its highest: %.0f MB\n", double(vips_tracked_get_mem_highwater()) / (1 << 20));
}
