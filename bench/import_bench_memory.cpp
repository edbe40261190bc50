/*
 * Measures how much memory an import takes when every worker holds a heavy photo at once, and
 * whether the decode budget keeps it in bounds. printPeaks makes the photos, then has childPeak
 * start this program again with --peak for each combination of workers and budget. In that child,
 * measurePeak converts the photos and prints three numbers, which childPeak reads back by
 * position. A process of its own is needed for each figure because a peak, once reached, stays.
 */
#include "bench/import_bench_modes.h"

#include "bench/bench_support.h"
#include "bench/import_bench_support.h"
#include "jobs/run_and_wait.h"
#include "photos/import_photo.h"
#include "photos/memory_budget.h"
#include "photos/photo_library.h"
#include "photos/picture_header.h"
#include "photos/unreadable_photo.h"
#include "photos/vips_image.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

namespace {

// What one child reports: its peak in bytes before and after the conversions, and how many photos
// ended in UnreadablePhoto.
struct Peak {
    qint64 before = 0, after = 0;
    int refused = 0;
};

// The order of the arguments is the one the --peak entry of the main program reads. A budget of 0
// asks for none. The wait has no time limit, as these photos can take long, and a child that fails
// ends the whole benchmark.
Peak childPeak(const QString& folder, int count, int workers, qint64 budget)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {"--peak", folder, QString::number(count), QString::number(workers), QString::number(budget)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "measuring %s failed\n", qPrintable(folder));
        std::exit(1);
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    return {figures.value(0).toLongLong(), figures.value(1).toLongLong(), figures.value(2).toInt()};
}

// A format that can't be written costs the table one photo, not the run. The error text is cleared
// because libvips gathers its messages, and the next failure would print this one again.
bool saved(VipsImage* image, const QString& path)
{
    if (vips_image_write_to_file(image, QFile::encodeName(path).constData(), nullptr) == 0)
        return true;
    std::printf("  %s not made: %s\n", qPrintable(QFileInfo(path).fileName()), vips_error_buffer());
    vips_error_clear();
    return false;
}

// A picture of one colour, made without a pass over the pixels: the heavy
// photos cost memory to decode, not to make.
VipsImagePtr flat(int width, int height, VipsBandFormat format)
{
    // Black times 1 plus 90, 140 and 200 gives the colour of the three bands. libvips computes the
    // pixels as they are written, so the full picture need not sit in memory here.
    VipsImage* black = nullptr;
    VipsImage* out = nullptr;
    double scale[] = {1, 1, 1}, add[] = {90, 140, 200};
    if (vips_black(&black, width, height, "bands", 3, nullptr) != 0 ||
        vips_linear(black, &out, scale, add, 3, "uchar", format == VIPS_FORMAT_UCHAR, nullptr) != 0)
        std::exit(1);
    // The operation holds a reference of its own to its input, so this one can go while `out` is
    // still to be computed.
    g_object_unref(black);
    VipsImagePtr image(out);
    if (format == VIPS_FORMAT_FLOAT) {
        VipsImage* floats = nullptr;
        if (vips_cast(image.get(), &floats, VIPS_FORMAT_FLOAT, nullptr) != 0)
            std::exit(1);
        image.reset(floats);
    }
    return image;
}

struct HeavyPhoto {
    const char* what;
    QString folder; // `copies` copies of the photo
};

// The heavy photos, each in a folder of its own with one copy per worker.
std::vector<HeavyPhoto> heavyPhotos(const QString& root, int copies)
{
    struct Made {
        const char* what;
        const char* name;
        std::function<bool(const QString& path)> make;
    };
    const Made made[] = {
        {"HEIF 14000 x 14000", "photo.heic",
         [](const QString& path) {
             // Whether libvips can write HEIF depends on how it was built, so the operation is
             // looked up by name first; 0 means there is none.
             if (vips_type_find("VipsOperation", "heifsave") == 0) {
                 std::printf("  no HEIF encoder in libvips: HEIF skipped\n");
                 return false;
             }
             // libvips takes save options in square brackets after the file name, so they travel
             // as part of the path.
             return saved(flat(14000, 14000, VIPS_FORMAT_UCHAR).get(), path + "[Q=30]");
         }},
        {"tiled float TIFF 20000 x 10000", "photo.tif",
         [](const QString& path) {
             return saved(flat(20000, 10000, VIPS_FORMAT_FLOAT).get(),
                          path + "[tile,tile-width=1024,tile-height=1024,compression=deflate]");
         }},
        {"Adam7 PNG 13000 x 13000", "photo.png",
         [](const QString& path) {
             return saved(flat(13000, 13000, VIPS_FORMAT_UCHAR).get(), path + "[interlace,compression=1]");
         }},
        {"progressive JPEG 6000 x 4000", "photo.jpg",
         [](const QString& path) {
             save(path, cameraJpeg(true));
             return true;
         }},
    };
    std::vector<HeavyPhoto> photos;
    for (const Made& m : made) {
        // The folder is named after what follows the first dot: "photo.heic" goes into "heic".
        // Each kind of photo thus has its own folder, and a child can be handed one without
        // meeting the others.
        const QString folder = root + u'/' + QString::fromLatin1(m.name).section(u'.', 1);
        QDir().mkpath(folder);
        const QString first = folder + u'/' + QString::fromLatin1(m.name);
        std::printf("  making the %s...\n", m.what);
        std::fflush(stdout);
        if (!m.make(first))
            continue;
        // Starts at 1 because the photo just made is the first of the copies: with 4 workers,
        // copy01 to copy03 join it.
        for (int i = 1; i < copies; ++i)
            QFile::copy(first, folder + QString::asprintf("/copy%02d.", i) + QFileInfo(first).suffix());
        photos.push_back({m.what, folder});
    }
    return photos;
}

} // namespace

void printPeaks(const QString& root, int cores)
{
    const qint64 budget = defaultDecodeBudget();
    std::printf("\nPeak memory (VmHWM) of heavy photos imported at once, one copy per worker, %d workers;\n"
                "budget %lld MB; goal: at most the budget + 200 MB with every worker\n",
                cores, budget / MB);
    const std::vector<HeavyPhoto> photos = heavyPhotos(root, cores);
    std::printf("\n  %-32s %-34s %s\n", "photo, estimated decode cost", "one worker: peak before > after",
                "every worker: peak before > after");
    // The bracket is the final peak over `against`: 600 MB under a budget of 800 MB prints as
    // 0.75.
    const auto figure = [](const Peak& peak, qint64 against) {
        return QString::asprintf("%5lld > %5lld MB (%.2f)%-8s", peak.before / MB, peak.after / MB,
                                 double(peak.after) / double(against), peak.refused > 0 ? " refused" : "");
    };
    for (const HeavyPhoto& photo : photos) {
        // Any file of the folder would do, since they are copies of one another; the first by name
        // is also the one a child with a count of 1 converts.
        const QByteArray first =
            QFile::encodeName(photo.folder + u'/' + QDir(photo.folder).entryList(QDir::Files, QDir::Name).first());
        const qint64 estimate = decodeCost(decodeShapeOf(openPictureHeader(first).get(), first));
        std::printf("  %s: %lld MB\n", photo.what, estimate / MB);
        // Without a budget every photo is let in at once, as the import did before it had one.
        for (const qint64 limit : {qint64(0), budget}) {
            const Peak one = childPeak(photo.folder, 1, 1, limit);
            const Peak every = childPeak(photo.folder, cores, cores, limit);
            const bool withinGoal = every.after <= budget + 200 * MB;
            std::printf("    %-30s %s   %s%s\n", limit == 0 ? "no budget" : "budget", qPrintable(figure(one, budget)),
                        qPrintable(figure(every, budget)),
                        limit == 0 ? "" : withinGoal ? "  within goal" : "  OVER GOAL");
        }
        // Under the default budget such a photo is refused, so its peak there says nothing about
        // decoding it; a further run with room for it does.
        if (estimate > budget) {
            // The budget that lets this photo in, one at a time.
            const qint64 larger = (estimate / (256 * MB) + 1) * 256 * MB;
            // The estimate goes up to the next multiple of 256 MB, and always past itself: 900 MB
            // gives (3 + 1) x 256 = 1024 MB, and exactly 1024 MB gives 1280.
            const Peak every = childPeak(photo.folder, cores, cores, larger);
            std::printf("    %-30s %-34s %s%s\n", qPrintable(QStringLiteral("budget of %1 MB").arg(larger / MB)),
                        "(refused by the default budget)", qPrintable(figure(every, larger)),
                        every.after <= larger + 200 * MB ? "  within goal" : "  OVER GOAL");
        }
        std::fflush(stdout);
    }
    std::printf("  (in brackets: the peak after the run over the budget; refused: \"image trop grande\")\n");
}

// The child's side: converts the first `count` photos by name and throws the pictures away.
// Refused photos are counted and the exit code stays 0, so the parent can tell a refusal from a
// failed measurement.
int measurePeak(const QString& folder, int count, int workers, qint64 budgetBytes)
{
    initPhotoLibrary();
    const QStringList photos = QDir(folder).entryList(QDir::Files, QDir::Name).mid(0, count);
    DecodeBudget budget(budgetBytes > 0 ? budgetBytes : std::numeric_limits<qint64>::max());
    // Atomic because several workers can count a refusal at the same moment.
    std::atomic<int> refused = 0;
    // Taken before the workers exist, so whatever memory they need counts towards the import.
    const qint64 before = peakResident();
    JobRunner runner(workers);
    JobRunner::Job job;
    job.count = int(photos.size());
    job.work = [&](int index) {
        try {
            // The callback lets a conversion ask whether the runner has been cancelled. The
            // exception is caught inside the job, so one refused photo doesn't keep the rest from
            // being converted.
            webJpeg(QFile::encodeName(folder + u'/' + photos[index]), importBox(false), budget,
                    [&runner] { return runner.cancelRequested(); });
        } catch (const UnreadablePhoto&) {
            ++refused;
        }
    };
    job.deliver = [](int) {};
    runAndWait(runner, job);
    std::printf("%lld %lld %d\n", before, peakResident(), refused.load());
    return 0;
}
