/*
 * Weighs making two pictures per photo, the second at twice the density, against making one, in
 * three tables: time, quality and peak memory. Times come from whole-folder imports and from bare
 * conversions on one worker and on `cores` workers. Quality is the PSNR of each JPEG against the
 * original resized to that JPEG's own size. For memory, the program starts itself again with
 * --peak-one, which leads to measureOnePeak, and sets the peak it reports beside the estimate the
 * decode budget works with.
 */
#include "bench/import_bench_modes.h"

#include "bench/bench_support.h"
#include "bench/import_bench_support.h"
#include "bench/import_floor.h"
#include "jobs/job_runner.h"
#include "jobs/run_and_wait.h"
#include "photos/import_photo.h"
#include "photos/memory_budget.h"
#include "photos/photo_library.h"
#include "photos/picture_header.h"
#include "photos/vips_image.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

void printDouble(const QString& root, const QString& outputs, int cores, int runs)
{
    const std::vector<FloorCase> cases = floorCases(root);
    std::printf("\nThe import with the image at twice the density (2400 x 1620) against today's,\n"
                "per photo, median of %d runs (goal: at most 1.35 x)\n"
                "  vips: against today's import with its conversion through libvips' thumbnail\n"
                "  instead (today's import, less its own conversions, plus the thumbnail's)\n\n", runs);
    std::printf("  %-48s %9s %9s %7s %7s %9s %9s %7s %7s\n", "", "today", "modern", "ratio", "vips", "today",
                "modern", "ratio", "vips");
    std::printf("  %-48s %9s %9s %7s %7s %9s %9s %7s %7s\n", "", "w workers", "", "", "ratio", "1 worker", "", "",
                "ratio");
    // Every file of `c` converted alone on `workers` workers.
    const auto convertAll = [](const FloorCase& c, int workers, QByteArray (*convert)(const QByteArray&)) {
        // The job holds `c` and `convert` by reference, which works because runAndWait keeps this
        // frame alive until the job is over. The converted bytes are dropped: just the time
        // counts.
        JobRunner runner(workers);
        JobRunner::Job job;
        job.count = int(c.files.size());
        job.work = [&](int index) { convert(QFile::encodeName(c.files[std::size_t(index)].path)); };
        job.deliver = [](int) {};
        runAndWait(runner, job);
    };
    const auto classic = [](const QByteArray& name) { return webJpeg(name, importBox(false)); };
    const auto thumbnail = [](const QByteArray& name) {
        return baselineJpeg(thumbnailPicture(name, importBox(false)).get());
    };
    for (const FloorCase& c : cases) {
        const int n = int(c.files.size());
        // The order matters, since the figures are read back by index: 0 to 3 are imports (today's
        // and modern on `cores` workers, then the same on one), 4 to 7 are bare conversions
        // (classic and thumbnail on `cores` workers, then on one).
        const std::vector<double> ms = medianMs(runs, {
                                                          [&] { importAll(c.folder, outputs, cores); },
                                                          [&] { importAll(c.folder, outputs, cores, true); },
                                                          [&] { importAll(c.folder, outputs, 1); },
                                                          [&] { importAll(c.folder, outputs, 1, true); },
                                                          [&] { convertAll(c, cores, classic); },
                                                          [&] { convertAll(c, cores, thumbnail); },
                                                          [&] { convertAll(c, 1, classic); },
                                                          [&] { convertAll(c, 1, thumbnail); },
                                                      });
        // An import that was never run, worked out from three that were: if today's import takes
        // 100 ms, 70 of them its conversions, and the thumbnail's conversions take 90, the result
        // is 100 - 70 + 90 = 120 ms.
        const double vipsToday = ms[0] - ms[4] + ms[5], vipsToday1 = ms[2] - ms[6] + ms[7];
        // The medians are for a whole folder, so the times are divided by `n`; the ratios need no
        // division because it would cancel out.
        std::printf("  %-48s %6.1f ms %6.1f ms %6.2f x %6.2f x %6.1f ms %6.1f ms %6.2f x %6.2f x\n",
                    qPrintable(c.what), ms[0] / n, ms[1] / n, ms[1] / ms[0], ms[1] / vipsToday, ms[2] / n, ms[3] / n,
                    ms[3] / ms[2], ms[3] / vipsToday1);
        std::fflush(stdout);
    }
    // libvips reads from the caller's buffer without copying it and decodes the pixels when they
    // are asked for, so `bytes` has to outlive the returned image.
    const auto image = [](const QByteArray& bytes) {
        VipsImage* out = nullptr;
        if (vips_jpegload_buffer(const_cast<char*>(bytes.constData()), std::size_t(bytes.size()), &out, nullptr) != 0)
            std::exit(1);
        return VipsImagePtr(out);
    };
    // Runs one libvips operation that returns 0 on success and hands its new image to the caller
    // as an owning pointer. A failure ends the program, so callers need no check of their own.
    const auto made = [](auto operation) {
        VipsImage* out = nullptr;
        if (operation(&out) != 0) {
            std::fprintf(stderr, "%s\n", vips_error_buffer());
            std::exit(1);
        }
        return VipsImagePtr(out);
    };
    // The original whole, upright, sRGB, 16 bits.
    const auto original = [&](const QString& path) {
        // Opening a file returns the image itself and not a status, so null is turned into the -1
        // that `made` expects.
        VipsImagePtr picture = made([&](VipsImage** out) {
            *out = vips_image_new_from_file(QFile::encodeName(path).constData(), nullptr);
            return *out == nullptr ? -1 : 0;
        });
        // Replacing `picture` drops this function's reference to the previous image; libvips keeps
        // the inputs of an operation alive for as long as its output needs them.
        picture = made([&](VipsImage** out) { return vips_autorot(picture.get(), out, nullptr); });
        // With an embedded profile the colours are converted through it; without one, a plain
        // change of colour space to 16-bit RGB has to do.
        if (vips_image_get_typeof(picture.get(), VIPS_META_ICC_NAME) != 0)
            picture = made([&](VipsImage** out) {
                return vips_icc_transform(picture.get(), out, "srgb", "embedded", TRUE, "depth", 16, nullptr);
            });
        else
            picture = made([&](VipsImage** out) {
                return vips_colourspace(picture.get(), out, VIPS_INTERPRETATION_RGB16, nullptr);
            });
        // Computes the pixels now and keeps them in memory. The reference is resized three times
        // per photo, and without this step each resize would decode the file again.
        return made([&](VipsImage** out) {
            *out = vips_image_copy_memory(picture.get());
            return *out == nullptr ? -1 : 0;
        });
    };
    // In dB, against the original resized to the image's size; 8-bit levels.
    const auto psnr = [&](VipsImage* reference, const QByteArray& jpeg) {
        const VipsImagePtr decoded = image(jpeg);
        const int width = vips_image_get_width(decoded.get()), height = vips_image_get_height(decoded.get());
        // Width and height get scales of their own, because rounding to whole pixels can leave the
        // JPEG's proportions slightly off the original's and the subtraction needs equal sizes. A
        // gap of 0 rules out a quick block shrink first, so the kernel does all of the reduction.
        const VipsImagePtr resized = made([&](VipsImage** out) {
            return vips_resize(reference, out, double(width) / vips_image_get_width(reference), "vscale",
                               double(height) / vips_image_get_height(reference), "kernel", VIPS_KERNEL_LANCZOS3,
                               "gap", 0.0, nullptr);
        });
        // Brings 16-bit levels down to the 8-bit scale: 65535 / 257 = 255. The result is floating
        // point, so the reference keeps its fractions and its own rounding adds no error.
        const VipsImagePtr levels = made([&](VipsImage** out) { return vips_linear1(resized.get(), out, 1.0 / 257, 0, nullptr); });
        const VipsImagePtr difference =
            made([&](VipsImage** out) { return vips_subtract(levels.get(), decoded.get(), out, nullptr); });
        const VipsImagePtr squared =
            made([&](VipsImage** out) { return vips_multiply(difference.get(), difference.get(), out, nullptr); });
        double mean = 0;
        if (vips_avg(squared.get(), &mean, nullptr) != 0)
            std::exit(1);
        // The mean squared error covers all pixels and bands. An error of 1 gives 48.13 dB, each
        // halving adds about 3 dB, and identical pictures give infinity.
        return 10 * std::log10(255.0 * 255.0 / mean);
    };
    std::printf("\nQuality against the original resized at 16 bits (Lanczos 3), PSNR in dB:\n");
    std::printf("  %-52s %9s %9s %9s %9s\n", "", "today", "modern", "modern", "");
    std::printf("  %-52s %9s %9s %9s %9s\n", "", "1x", "1x", "- today", "2x");
    std::vector<QString> seen;
    for (const FloorCase& c : cases)
        for (const FloorFile& file : c.files) {
            // Suffix and length stand in for the content, so the copies that fill a folder, or
            // that turn up again in a later one, are measured just once.
            const QString kind = QFileInfo(file.path).suffix() + QString::number(file.bytes.size());
            if (std::find(seen.begin(), seen.end(), kind) != seen.end())
                continue;
            seen.push_back(kind);
            const QByteArray name = QFile::encodeName(file.path);
            const VipsImagePtr reference = original(file.path);
            const double today = psnr(reference.get(), webJpeg(name, importBox(false)));
            // `twice` is scored at its own larger size, so its column tells how faithful it is
            // there and is not a gain over the 1x columns.
            const WebJpegPair pair = webJpegPair(name, importBox(false), processDecodeBudget(), {});
            const double single = psnr(reference.get(), pair.single), twice = psnr(reference.get(), pair.twice);
            std::printf("  %-52s %9.2f %9.2f %+9.2f %9.2f\n",
                        qPrintable(c.what + " " + QFileInfo(file.path).suffix()), today, single, single - today,
                        twice);
            std::fflush(stdout);
        }
    // Each photo decoded in a child of its own, so that its peak is its own.
    std::printf("\nPeak memory of one photo's decode (VmHWM over the process's own), MB:\n");
    std::printf("  %-52s %9s %9s %9s %9s\n", "", "today", "modern", "estimate", "");
    const QString progressive = root + "/progressive.jpg";
    save(progressive, cameraJpeg(true));
    std::vector<std::pair<QString, QString>> photos{{"progressive JPEG 6000 x 4000", progressive}};
    // The quality table has already filled the list; left as it was, every file would be passed
    // over here.
    seen.clear();
    for (const FloorCase& c : cases)
        for (const FloorFile& file : c.files) {
            const QString kind = QFileInfo(file.path).suffix() + QString::number(file.bytes.size());
            if (std::find(seen.begin(), seen.end(), kind) == seen.end()) {
                seen.push_back(kind);
                photos.push_back({c.what + " " + QFileInfo(file.path).suffix(), file.path});
            }
        }
    for (const auto& [what, photo] : photos) {
        // Indexed by `pair`: 0 holds the peak of the single picture, 1 that of the two pictures.
        qint64 peaks[2] = {};
        for (const bool pair : {false, true}) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--peak-one", pair ? "pair" : "single", photo});
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                std::exit(1);
            peaks[pair] = child.readAllStandardOutput().trimmed().toLongLong();
        }
        const QByteArray name = QFile::encodeName(photo);
        // The estimate adds the decode, judged from the header, to the cost of a picture fitted to
        // the doubled box, so it is held against the peak of the pair.
        const qint64 estimate =
            decodeCost(decodeShapeOf(openPictureHeader(name).get(), name)) + fittedPictureCost(doubleBox(importBox(false)));
        // The comparison is made in bytes and the figures are printed in whole MB, so a row can be
        // flagged even when both columns show the same number.
        std::printf("  %-52s %9lld %9lld %9lld%s\n", qPrintable(what), peaks[0] / MB,
                    peaks[1] / MB, estimate / MB, estimate >= peaks[1] ? "" : "  UNDER THE PEAK");
    }
}

// The child's side of the memory table. Its standard output must hold one number and nothing else,
// since the parent parses all of it. A peak never falls, so a second measurement in the same
// process would start from the first one's height.
int measureOnePeak(const QByteArray& path, bool pair)
{
    initPhotoLibrary();
    // A budget without limit, so that neither a wait nor a refusal can shape the peak.
    DecodeBudget budget(std::numeric_limits<qint64>::max());
    // Read after the library is set up, so that its own memory is not charged to the photo.
    const qint64 before = peakResident();
    if (pair)
        webJpegPair(path, importBox(false), budget, {});
    else
        webJpeg(path, importBox(false), budget, {});
    std::printf("%lld\n", peakResident() - before);
    return 0;
}
