// The floor: for each file, a single-thread libjpeg decode at
// the largest DCT reduction still covering the fitted size (a PNG's or a
// HEIF's bare decode), a bilinear resize, the quarter turn of a photo on
// its side and a quality-88 encode. On 6000 x 4000 and 4032 x 3024
// camera-like JPEGs, upright and on their side, and on a folder mixing
// them with PNGs and HEIFs, the import on one worker should take at most
// 1.3 x that floor, and its speed-up from every worker should be at least
// 0.9 x the machine's own: the floor run as independent processes on every
// core against one process, timed in the same runs.
#include "bench/import_bench_modes.h"

#include "bench/bench_support.h"
#include "bench/import_bench_support.h"
#include "bench/import_floor.h"
#include "photos/import_photo.h"
#include "photos/memory_budget.h"
#include "photos/picture_header.h"
#include "photos/vips_image.h"
#include "tests/support/picture_quality.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <vector>

namespace {

// The quality of the import's pictures of the floor's photos (each kind of
// each folder) beside today's, libvips' thumbnail's: PSNR and SSIM against
// ImageMagick's 16-bit references, the goal at most 0.4 dB and 0.004 below
// today's against both.
void printQuality(const std::vector<FloorCase>& cases, const QString& scratch)
{
    const QString magick = imageMagick();
    if (magick.isEmpty()) {
        std::printf("\nImageMagick is not installed: no quality figures\n");
        return;
    }
    const QSize box = importBox(false);
    std::printf("\nQuality against ImageMagick's 16-bit references, today's (libvips' thumbnail) and the import's\n"
                "  goal: the import at most 0.4 dB of PSNR and 0.004 of SSIM below today's against both\n\n");
    std::printf("  %-48s %-28s %-28s\n", "", "Lanczos, gamma", "EWA Lanczos, linear");
    std::printf("  %-48s %-28s %-28s\n", "", "today          import", "today          import");
    for (const FloorCase& c : cases)
        for (const FloorFile& file : c.files) {
            if (&file != &c.files.front() && file.bytes == c.files.front().bytes)
                break;
            const QByteArray name = QFile::encodeName(file.path);
            const VipsImagePtr todays = thumbnailPicture(name, box);
            const Rgb16 today = rgb16OfJpeg(baselineJpeg(todays.get())), import = rgb16OfJpeg(webJpeg(name, box));
            const bool toSrgb = vips_image_get_typeof(openPictureHeader(name).get(), VIPS_META_ICC_NAME) != 0;
            QString line;
            bool within = true;
            for (const Reference reference : {Reference::GammaLanczos, Reference::LinearEwaLanczos}) {
                const QString png = scratch + "/reference.png";
                writeReference(magick, file.path, today.size, reference, toSrgb, png);
                const Rgb16 neutral = rgb16OfFile(png);
                const double p0 = psnr(today, neutral), p1 = psnr(import, neutral);
                const double s0 = ssim(today, neutral), s1 = ssim(import, neutral);
                within = within && p1 >= p0 - 0.4 && s1 >= s0 - 0.004;
                line += QString::asprintf(" %5.2f dB %.4f %+5.2f %+7.4f ", p0, s0, p1 - p0, s1 - s0);
            }
            std::printf("  %-48s%s %s\n", qPrintable(c.what + " " + QFileInfo(file.path).suffix()), qPrintable(line),
                        within ? "within" : "OUTSIDE THE BOUND");
            std::fflush(stdout);
        }
}

} // namespace

void printFloor(const QString& root, const QString& outputs, int cores, int runs)
{
    const std::vector<FloorCase> cases = floorCases(root);
    const QSize box = importBox(false);
    const qint64 budget = defaultDecodeBudget();
    std::printf("\nThe import against its floor, %d cores, %d workers, per photo, median of %d runs\n"
                "  floor: DCT-scaled decode + bilinear fit + quarter turn + quality-88 encode, one thread\n"
                "  machine: the floor on %d independent processes against one process\n"
                "  goals: one worker at most 1.3 x the floor; the import's speed-up from %d workers\n"
                "  at least 0.9 x the machine's; peak memory within the budget (%lld MB)\n\n",
                cores, cores, runs, cores, cores, budget / MB);
    std::printf("  %-48s %9s %9s %9s %9s %9s %9s %7s\n", "", "floor", "import", "1 worker", "machine", "import",
                "speed-up", "peak");
    std::printf("  %-48s %9s %9s %9s %9s %9s %9s %7s\n", "", "1 thread", "1 worker", "/ floor", "speed-up", "speed-up",
                "ratio", "MB");
    for (const FloorCase& c : cases) {
        const int n = int(c.files.size());
        const std::vector<double> ms = medianOf(runs, {
                                                          [&] { return floorOnProcesses(c.files, box, 1, root); },
                                                          [&] { return floorOnProcesses(c.files, box, cores, root); },
                                                          [&] { return msOf([&] { importAll(c.folder, outputs, 1); }); },
                                                          [&] { return msOf([&] { importAll(c.folder, outputs, cores); }); },
                                                      });
        const double floor = ms[0] / n, one = ms[2] / n;
        const double machine = ms[0] / ms[1], import = ms[2] / ms[3];
        const qint64 peak = childImport(c.folder, outputs, cores).second;
        std::printf("  %-48s %6.1f ms %6.1f ms %7.2f x %7.2f x %7.2f x %8.2f%s %6lld%s\n", qPrintable(c.what), floor,
                    one, one / floor, machine, import, import / machine, import / machine >= 0.9 ? " " : "*",
                    peak / MB, peak <= budget ? "" : " over budget");
        std::fflush(stdout);
    }
    std::printf("  (*: the speed-up under 0.9 x the machine's)\n");
    printQuality(cases, root);
}
