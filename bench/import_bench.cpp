// Times the import of camera-size JPEGs, per photo, against one
// vipsthumbnail process per photo and ImageMagick's convert on the same
// files, and Kelvora's import at 20 and at 200 photos to show that the cost
// per photo stays flat. Then the peak memory of heavy photos (a HEIF, a
// tiled float TIFF, an Adam7 PNG, a progressive JPEG) imported on one and
// on every worker, with no budget and with the decode budget, each run in
// a child process of its own so that its peak is its own.
//
//   import_bench [runs]      (build with -DKELVORA_BENCH=ON, Release)
//   import_bench memory      the memory figures only
//   import_bench reimport    the re-import figures only
//   import_bench floor [runs]  the import against its floor, then 200
//                              against 2,000 photos
//   import_bench parts [runs]  where one photo's time goes, step by step
//   import_bench count [runs]  200 against 2,000 small photos: time and peak
//   import_bench workers [runs]  the speed-up of the import and of the floor
//                              from 1, 2, 4, ... workers or processes
//   import_bench double [runs] the modern presentation's import, with the
//                              image at twice the density, against today's
// The floor comes first: for each file, a single-thread libjpeg decode at
// the largest DCT reduction still covering the fitted size (a PNG's or a
// HEIF's bare decode), a bilinear resize, the quarter turn of a photo on
// its side and a quality-88 encode. On 6000 x 4000 and 4032 x 3024
// camera-like JPEGs, upright and on their side, and on a folder mixing
// them with PNGs and HEIFs, the import on one worker should take at most
// 1.3 x that floor, and its speed-up from every worker should be at least
// 0.9 x the machine's own: the floor run as independent processes on every
// core against one process, timed in the same runs.
// Between them, the re-import of the 200 photos: unchanged, then with one
// photo added at the front.
#include "bench/bench_support.h"
#include "bench/import_floor.h"
#include "tests/support/picture_quality.h"
#include "jobs/run_and_wait.h"
#include "photos/import_job.h"
#include "photos/import_photo.h"
#include "photos/memory_budget.h"
#include "photos/photo_caption.h"
#include "photos/photo_library.h"
#include "photos/picture_header.h"
#include "photos/unreadable_photo.h"
#include "photos/vips_image.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "text/atomic_file.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int cameraWidth = 6000, cameraHeight = 4000;

constexpr qint64 MB = qint64(1) << 20;

// One camera-size JPEG (24 megapixels, quality 90, about what a camera
// writes), made once and copied under each name; progressive as some
// cameras and editors write it, or baseline.
QByteArray cameraJpeg(bool progressive = false)
{
    std::vector<unsigned char> rgb(std::size_t(cameraWidth) * cameraHeight * 3);
    for (int y = 0; y < cameraHeight; ++y)
        photoRow(cameraWidth, cameraHeight, y, rgb.data() + std::size_t(y) * cameraWidth * 3);
    const VipsImagePtr image(
        vips_image_new_from_memory(rgb.data(), rgb.size(), cameraWidth, cameraHeight, 3, VIPS_FORMAT_UCHAR));
    void* data = nullptr;
    size_t size = 0;
    if (!image || vips_jpegsave_buffer(image.get(), &data, &size, "Q", 90, "interlace", progressive, nullptr) != 0)
        std::exit(1);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    g_free(data);
    return bytes;
}

// The photo-like picture of bench_support at any size.
VipsImagePtr photoPicture(int width, int height)
{
    auto* rgb = static_cast<unsigned char*>(g_malloc(std::size_t(width) * height * 3));
    for (int y = 0; y < height; ++y)
        photoRow(width, height, y, rgb + std::size_t(y) * width * 3);
    VipsImage* image = vips_image_new_from_memory(rgb, std::size_t(width) * height * 3, width, height, 3,
                                                  VIPS_FORMAT_UCHAR);
    if (image == nullptr)
        std::exit(1);
    // The pixels go with the image.
    g_signal_connect(image, "postclose", G_CALLBACK(+[](VipsImage*, gpointer data) { g_free(data); }), rgb);
    return VipsImagePtr(image);
}

QByteArray savedAs(VipsImage* image, const char* suffix)
{
    void* data = nullptr;
    size_t size = 0;
    if (vips_image_write_to_buffer(image, suffix, &data, &size, nullptr) != 0) {
        std::fprintf(stderr, "%s not made: %s\n", suffix, vips_error_buffer());
        std::exit(1);
    }
    QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    g_free(data);
    return bytes;
}

// A JPEG as a camera writes it: quality 92, colour at half size both ways
// (4:2:0), an EXIF block with its orientation; with `profile` an embedded
// ICC profile as phones write one (Display P3).
QByteArray cameraLikeJpeg(int width, int height, const char* profile = nullptr, int orientation = 1)
{
    VipsImagePtr image = photoPicture(width, height);
    VipsImage* copy = nullptr;
    if (vips_copy(image.get(), &copy, nullptr) != 0)
        std::exit(1);
    image.reset(copy);
    vips_image_set_int(image.get(), VIPS_META_ORIENTATION, orientation);
    vips_image_set_string(image.get(), "exif-ifd0-Make", "KELVORA (KELVORA, ASCII, 8 components, 8 bytes)");
    QByteArray options = "Q=92,subsample-mode=on";
    if (profile != nullptr)
        options += ",profile=" + QByteArray(profile);
    // An embedded profile is written only by a save that names it.
    return savedAs(image.get(), (".jpg[" + options + "]").constData());
}

QStringList photoFolder(const QString& folder, int count, const QByteArray& jpeg)
{
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << folder + QString::asprintf("/DSC_%04d.JPG", i + 1);
        save(files.last(), jpeg);
    }
    return files;
}

QString outputOf(const QString& outputs, const QString& source)
{
    return outputs + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".jpg");
}

// Kelvora's import of a folder of originals as the window runs it: the
// import job on a runner of `workers` threads, into the image folder of a
// new slideshow folder under `slideshows`, so that every run converts every
// photo rather than keeping what an earlier run made.
void importAll(const QString& originals, const QString& slideshows, int workers, bool withDouble = false)
{
    const QTemporaryDir slideshow(slideshows + QStringLiteral("/run-XXXXXX"));
    QDir().mkpath(slideshow.filePath("images_h810"));
    JobRunner runner(workers);
    const PhotoImport import = planPhotoImport(originals, slideshow.path(), false, withDouble);
    runAndWait(runner, photoImportJob(runner, import, [](int, const QString&) {}, {}));
}

// One import into `slideshow` as the window runs it; the photos it converted.
int importInto(const QString& originals, const QString& slideshow, int workers)
{
    JobRunner runner(workers);
    const PhotoImport import = planPhotoImport(originals, slideshow, false);
    runAndWait(runner, photoImportJob(runner, import, [](int, const QString&) {}, {}));
    return int(std::count_if(import.photos.begin(), import.photos.end(),
                             [](const PlannedPhoto& photo) { return photo.step == PlannedPhoto::Step::Convert; }));
}

// A re-import after nothing changed, and after one photo came in at the
// front, which gives every other photo a new number.
void printReimport(const QString& originals, const QString& slideshow, int workers, const QByteArray& jpeg)
{
    QDir().mkpath(slideshow + "/images_h810");
    QElapsedTimer clock;
    clock.start();
    const int first = importInto(originals, slideshow, workers);
    const double firstMs = double(clock.nsecsElapsed()) / 1e6;
    std::vector<double> again;
    int unchanged = 0;
    for (int run = 0; run < 5; ++run) {
        clock.restart();
        unchanged += importInto(originals, slideshow, workers);
        again.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(again.begin(), again.end());
    save(originals + "/DSC_0000.JPG", jpeg);
    clock.restart();
    const int inserted = importInto(originals, slideshow, workers);
    const double insertedMs = double(clock.nsecsElapsed()) / 1e6;
    QFile::remove(originals + "/DSC_0000.JPG");
    std::printf("\nre-import of %d photos, %d workers:\n", first, workers);
    std::printf("  first import                 %8.1f ms\n", firstMs);
    std::printf("  nothing changed (median of 5) %7.1f ms   %5.2f %% of the first, %d converted\n", again[2],
                100 * again[2] / firstMs, unchanged);
    std::printf("  one photo added at the front %8.1f ms   %5.2f %% of the first, %d converted\n", insertedMs,
                100 * insertedMs / firstMs, inserted);
}

void runEach(const QString& program, const QStringList& sources,
             const std::function<QStringList(const QString& source)>& arguments)
{
    for (const QString& source : sources)
        if (QProcess::execute(program, arguments(source)) != 0) {
            std::fprintf(stderr, "%s failed\n", qPrintable(program));
            std::exit(1);
        }
}

// The highest resident memory of this process so far, in bytes.
qint64 peakResident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

// Child: imports the `count` photos of `folder` on `workers` workers sharing
// a budget of `budget` bytes (0: none, every photo let in at once), then
// prints its peak before and after, and how many photos were refused.
int measurePeak(const QString& folder, int count, int workers, qint64 budgetBytes)
{
    initPhotoLibrary();
    const QStringList photos = QDir(folder).entryList(QDir::Files, QDir::Name).mid(0, count);
    DecodeBudget budget(budgetBytes > 0 ? budgetBytes : std::numeric_limits<qint64>::max());
    std::atomic<int> refused = 0;
    const qint64 before = peakResident();
    JobRunner runner(workers);
    JobRunner::Job job;
    job.count = int(photos.size());
    job.work = [&](int index) {
        try {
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

struct Peak {
    qint64 before = 0, after = 0;
    int refused = 0;
};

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
    VipsImage* black = nullptr;
    VipsImage* out = nullptr;
    double scale[] = {1, 1, 1}, add[] = {90, 140, 200};
    if (vips_black(&black, width, height, "bands", 3, nullptr) != 0 ||
        vips_linear(black, &out, scale, add, 3, "uchar", format == VIPS_FORMAT_UCHAR, nullptr) != 0)
        std::exit(1);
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
             if (vips_type_find("VipsOperation", "heifsave") == 0) {
                 std::printf("  no HEIF encoder in libvips: HEIF skipped\n");
                 return false;
             }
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
        const QString folder = root + u'/' + QString::fromLatin1(m.name).section(u'.', 1);
        QDir().mkpath(folder);
        const QString first = folder + u'/' + QString::fromLatin1(m.name);
        std::printf("  making the %s...\n", m.what);
        std::fflush(stdout);
        if (!m.make(first))
            continue;
        for (int i = 1; i < copies; ++i)
            QFile::copy(first, folder + QString::asprintf("/copy%02d.", i) + QFileInfo(first).suffix());
        photos.push_back({m.what, folder});
    }
    return photos;
}

void printPeaks(const QString& root, int cores)
{
    const qint64 budget = defaultDecodeBudget();
    std::printf("\nPeak memory (VmHWM) of heavy photos imported at once, one copy per worker, %d workers;\n"
                "budget %lld MB; goal: at most the budget + 200 MB with every worker\n",
                cores, budget / MB);
    const std::vector<HeavyPhoto> photos = heavyPhotos(root, cores);
    std::printf("\n  %-32s %-34s %s\n", "photo, estimated decode cost", "one worker: peak before > after",
                "every worker: peak before > after");
    const auto figure = [](const Peak& peak, qint64 against) {
        return QString::asprintf("%5lld > %5lld MB (%.2f)%-8s", peak.before / MB, peak.after / MB,
                                 double(peak.after) / double(against), peak.refused > 0 ? " refused" : "");
    };
    for (const HeavyPhoto& photo : photos) {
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
        if (estimate > budget) {
            // The budget that lets this photo in, one at a time.
            const qint64 larger = (estimate / (256 * MB) + 1) * 256 * MB;
            const Peak every = childPeak(photo.folder, cores, cores, larger);
            std::printf("    %-30s %-34s %s%s\n", qPrintable(QStringLiteral("budget of %1 MB").arg(larger / MB)),
                        "(refused by the default budget)", qPrintable(figure(every, larger)),
                        every.after <= larger + 200 * MB ? "  within goal" : "  OVER GOAL");
        }
        std::fflush(stdout);
    }
    std::printf("  (in brackets: the peak after the run over the budget; refused: \"image trop grande\")\n");
}


struct FloorCase {
    QString what;
    QString folder;
    std::vector<FloorFile> files;
};

// One kind of photo in a floor case's folder.
struct FloorKind {
    QString suffix;
    QByteArray bytes;
    bool turned = false; // stored on its side
};

FloorCase floorCase(const QString& what, const QString& folder, const std::vector<FloorKind>& kinds, int copies)
{
    QDir().mkpath(folder);
    FloorCase c{what, folder, {}};
    for (int i = 0; i < copies; ++i)
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const QString path = folder + QString::asprintf("/IMG_%02d%02d.", i, int(k)) + kinds[k].suffix;
            save(path, kinds[k].bytes);
            c.files.push_back({path, kinds[k].bytes, kinds[k].turned});
        }
    return c;
}

std::vector<FloorCase> floorCases(const QString& root)
{
    std::printf("Making the floor's photos: camera-like JPEGs (quality 92, 4:2:0, EXIF), a PNG, a HEIF...\n");
    std::fflush(stdout);
    const QByteArray big = cameraLikeJpeg(6000, 4000);
    const QByteArray phone = cameraLikeJpeg(4032, 3024);
    std::vector<FloorCase> cases;
    cases.push_back(floorCase("JPEG 6000 x 4000", root + "/6000", {{"JPG", big}}, 16));
    cases.push_back(floorCase("JPEG 6000 x 4000, orientation 8", root + "/6000-8",
                              {{"JPG", cameraLikeJpeg(6000, 4000, nullptr, 8), true}}, 16));
    cases.push_back(floorCase("JPEG 4032 x 3024", root + "/4032", {{"JPG", phone}}, 20));
    cases.push_back(floorCase("JPEG 4032 x 3024, orientation 6", root + "/4032-6",
                              {{"JPG", cameraLikeJpeg(4032, 3024, nullptr, 6), true}}, 20));
    cases.push_back(floorCase("JPEG 4032 x 3024, Display P3", root + "/p3", {{"JPG", cameraLikeJpeg(4032, 3024, "p3")}}, 20));
    const QByteArray png = savedAs(photoPicture(3000, 2000).get(), ".png");
    QByteArray heic;
    if (vips_type_find("VipsOperation", "heifsave") != 0)
        heic = savedAs(photoPicture(4032, 3024).get(), ".heic[Q=50]");
    std::vector<FloorKind> mixed{{"JPG", big}, {"JPG", phone}, {"png", png}};
    if (!heic.isEmpty())
        mixed.push_back({"heic", heic});
    else
        std::printf("  no HEIF encoder in libvips: the mixed folder has no HEIF\n");
    cases.push_back(floorCase(heic.isEmpty() ? "mixed: JPEGs, PNG 3000 x 2000"
                                             : "mixed: JPEGs, PNG 3000 x 2000, HEIF 4032 x 3024",
                              root + "/mixed", mixed, 4));
    return cases;
}

double msOf(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Child: the import of the folder `originals` on `workers` workers; prints
// its milliseconds and its peak resident memory.
int timedImport(const QString& originals, const QString& slideshows, int workers)
{
    initPhotoLibrary();
    const double ms = msOf([&] { importAll(originals, slideshows, workers); });
    std::printf("%lld %lld\n", qint64(ms * 1000), peakResident());
    return 0;
}

// timedImport() in a child of its own, so that its peak is its own:
// milliseconds and peak resident bytes.
std::pair<double, qint64> childImport(const QString& originals, const QString& slideshows, int workers)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {"--import", originals, slideshows, QString::number(workers)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "the import of %s failed\n", qPrintable(originals));
        std::exit(1);
    }
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    return {figures.value(0).toDouble() / 1000, figures.value(1).toLongLong()};
}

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

// Both goals of the import for each folder: one worker against the floor,
// and the speed-up from every worker against the machine's own for the
// floor run as independent processes, all timed in turn in the same runs;
// then the peak memory of the import on every worker against the budget.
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

// The speed-up of the import from 1, 2, 4, ... workers, beside the
// machine's own for the floor on as many processes, to see where the
// import stops scaling.
void printWorkers(const QString& root, const QString& outputs, int cores, int runs)
{
    const std::vector<FloorCase> cases = floorCases(root);
    const QSize box = importBox(false);
    std::vector<int> counts;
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
            works.push_back([&, n] { return floorOnProcesses(c.files, box, n, root); });
            works.push_back([&, n] { return msOf([&] { importAll(c.folder, outputs, n); }); });
        }
        const std::vector<double> ms = medianOf(runs, works);
        std::printf("  %-40s", qPrintable(c.what));
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const double floor = ms[0] / ms[2 * i], import = ms[1] / ms[2 * i + 1];
            std::printf("      %5.2f  %5.2f  %4.2f", floor, import, import / floor);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

// The modern presentation's import, which also writes every photo at twice
// the box, against today's import of the same folders on every worker and
// on one (goal: at most 1.35 x); then the quality of what each writes: the
// PSNR of the 1200 x 810 image of both, and of the one at twice the density,
// against the original decoded whole, upright, in sRGB, and resized at 16
// bits by a Lanczos filter of three lobes to exactly the image's size, with
// no JPEG encode.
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
        const double vipsToday = ms[0] - ms[4] + ms[5], vipsToday1 = ms[2] - ms[6] + ms[7];
        std::printf("  %-48s %6.1f ms %6.1f ms %6.2f x %6.2f x %6.1f ms %6.1f ms %6.2f x %6.2f x\n",
                    qPrintable(c.what), ms[0] / n, ms[1] / n, ms[1] / ms[0], ms[1] / vipsToday, ms[2] / n, ms[3] / n,
                    ms[3] / ms[2], ms[3] / vipsToday1);
        std::fflush(stdout);
    }
    const auto image = [](const QByteArray& bytes) {
        VipsImage* out = nullptr;
        if (vips_jpegload_buffer(const_cast<char*>(bytes.constData()), std::size_t(bytes.size()), &out, nullptr) != 0)
            std::exit(1);
        return VipsImagePtr(out);
    };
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
        VipsImagePtr picture = made([&](VipsImage** out) {
            *out = vips_image_new_from_file(QFile::encodeName(path).constData(), nullptr);
            return *out == nullptr ? -1 : 0;
        });
        picture = made([&](VipsImage** out) { return vips_autorot(picture.get(), out, nullptr); });
        if (vips_image_get_typeof(picture.get(), VIPS_META_ICC_NAME) != 0)
            picture = made([&](VipsImage** out) {
                return vips_icc_transform(picture.get(), out, "srgb", "embedded", TRUE, "depth", 16, nullptr);
            });
        else
            picture = made([&](VipsImage** out) {
                return vips_colourspace(picture.get(), out, VIPS_INTERPRETATION_RGB16, nullptr);
            });
        return made([&](VipsImage** out) {
            *out = vips_image_copy_memory(picture.get());
            return *out == nullptr ? -1 : 0;
        });
    };
    // In dB, against the original resized to the image's size; 8-bit levels.
    const auto psnr = [&](VipsImage* reference, const QByteArray& jpeg) {
        const VipsImagePtr decoded = image(jpeg);
        const int width = vips_image_get_width(decoded.get()), height = vips_image_get_height(decoded.get());
        const VipsImagePtr resized = made([&](VipsImage** out) {
            return vips_resize(reference, out, double(width) / vips_image_get_width(reference), "vscale",
                               double(height) / vips_image_get_height(reference), "kernel", VIPS_KERNEL_LANCZOS3,
                               "gap", 0.0, nullptr);
        });
        const VipsImagePtr levels = made([&](VipsImage** out) { return vips_linear1(resized.get(), out, 1.0 / 257, 0, nullptr); });
        const VipsImagePtr difference =
            made([&](VipsImage** out) { return vips_subtract(levels.get(), decoded.get(), out, nullptr); });
        const VipsImagePtr squared =
            made([&](VipsImage** out) { return vips_multiply(difference.get(), difference.get(), out, nullptr); });
        double mean = 0;
        if (vips_avg(squared.get(), &mean, nullptr) != 0)
            std::exit(1);
        return 10 * std::log10(255.0 * 255.0 / mean);
    };
    std::printf("\nQuality against the original resized at 16 bits (Lanczos 3), PSNR in dB:\n");
    std::printf("  %-52s %9s %9s %9s %9s\n", "", "today", "modern", "modern", "");
    std::printf("  %-52s %9s %9s %9s %9s\n", "", "1x", "1x", "- today", "2x");
    std::vector<QString> seen;
    for (const FloorCase& c : cases)
        for (const FloorFile& file : c.files) {
            const QString kind = QFileInfo(file.path).suffix() + QString::number(file.bytes.size());
            if (std::find(seen.begin(), seen.end(), kind) != seen.end())
                continue;
            seen.push_back(kind);
            const QByteArray name = QFile::encodeName(file.path);
            const VipsImagePtr reference = original(file.path);
            const double today = psnr(reference.get(), webJpeg(name, importBox(false)));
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
        qint64 peaks[2] = {};
        for (const bool pair : {false, true}) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--peak-one", pair ? "pair" : "single", photo});
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                std::exit(1);
            peaks[pair] = child.readAllStandardOutput().trimmed().toLongLong();
        }
        const QByteArray name = QFile::encodeName(photo);
        const qint64 estimate =
            decodeCost(decodeShapeOf(openPictureHeader(name).get(), name)) + fittedPictureCost(doubleBox(importBox(false)));
        std::printf("  %-52s %9lld %9lld %9lld%s\n", qPrintable(what), peaks[0] / MB,
                    peaks[1] / MB, estimate / MB, estimate >= peaks[1] ? "" : "  UNDER THE PEAK");
    }
}

// Child: one photo through webJpeg(), or webJpegPair() with `pair`; prints
// how much the decode raised the process's peak resident memory, in bytes.
int measureOnePeak(const QByteArray& path, bool pair)
{
    initPhotoLibrary();
    DecodeBudget budget(std::numeric_limits<qint64>::max());
    const qint64 before = peakResident();
    if (pair)
        webJpegPair(path, importBox(false), budget, {});
    else
        webJpeg(path, importBox(false), budget, {});
    std::printf("%lld\n", peakResident() - before);
    return 0;
}

// Where one photo's time goes: each step of the import alone, as the
// import runs it, on one thread.
void printParts(const QString& root, int runs)
{
    const std::vector<FloorCase> cases = floorCases(root);
    const QSize box = importBox(false);
    std::printf("\nOne photo's steps on one thread, median of %d runs, ms\n", runs);
    std::printf("  %-48s %7s %7s %7s %7s %7s %7s\n", "", "floor", "header", "decode", "webJpeg", "caption", "write");
    std::printf("  %-48s %7s %7s %7s %7s %7s %7s\n", "", "", "", "+resize", "", "", "");
    for (const FloorCase& c : cases) {
        for (std::size_t k = 0; k < c.files.size(); ++k) {
            const FloorFile& file = c.files[k];
            if (k > 0 && c.files.size() > 1 && QFileInfo(file.path).suffix() == QFileInfo(c.files[0].path).suffix() &&
                c.files[k].bytes == c.files[0].bytes)
                break;
            const QByteArray name = QFile::encodeName(file.path);
            const QString target = root + "/parts-out.jpg";
            const std::vector<double> ms = medianMs(
                runs, {
                          [&] { floorOf({file.path, readBytes(file.path), file.turned}, box); },
                          [&] { openPictureHeader(name); },
                          [&] {
                              VipsImage* out = nullptr;
                              if (vips_thumbnail(name.constData(), &out, box.width(), "height", box.height(), "size",
                                                 VIPS_SIZE_DOWN, nullptr) != 0)
                                  std::exit(1);
                              const VipsImagePtr fitted(out);
                              size_t size = 0;
                              g_free(vips_image_write_to_memory(fitted.get(), &size));
                          },
                          [&] { webJpeg(name, box); },
                          [&] { photoCaption(name); },
                          [&] { replaceFile(target, webJpeg(name, box)); },
                      });
            std::printf("  %-48s %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f\n",
                        qPrintable(c.what + " " + QFileInfo(file.path).suffix()), ms[0], ms[1], ms[2], ms[3], ms[4],
                        ms[5] - ms[3]);
            std::fflush(stdout);
        }
    }
}

// 200 against 2,000 small photos (hard links to one JPEG, so that the
// folder costs no room): the cost of one photo should stay flat, and the
// peak memory should not grow with the count. Each import runs in a child
// of its own so that its peak is its own.
void printCount(const QString& root, int cores, int runs)
{
    const QByteArray jpeg = cameraLikeJpeg(1600, 1200);
    QDir().mkpath(root);
    const QString first = root + "/photo.JPG";
    save(first, jpeg);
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
    const std::size_t m = std::size_t(runs) / 2;
    std::printf("\n1600 x 1200 JPEGs on %d workers, each import a process of its own, median of %d runs:\n", cores,
                runs);
    std::printf("  200 photos    %6.2f ms a photo   peak %5lld MB\n", ms200[m], peak200[m] / MB);
    std::printf("  2,000 photos  %6.2f ms a photo   peak %5lld MB\n", ms2000[m], peak2000[m] / MB);
    std::printf("  2,000 against 200: %.2f x a photo (goal at most 1.1 x), peak %+lld MB; budget %lld MB\n",
                ms2000[m] / ms200[m], (peak2000[m] - peak200[m]) / MB, defaultDecodeBudget() / MB);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 6 && std::strcmp(argv[1], "--peak") == 0)
        return measurePeak(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                           std::atoll(argv[5]));
    // One photo through the import or through its floor, for callgrind
    // (valgrind --tool=callgrind import_bench --webjpeg photo.jpg).
    if (argc == 3 && (std::strcmp(argv[1], "--webjpeg") == 0 || std::strcmp(argv[1], "--floor") == 0)) {
        initPhotoLibrary();
        const QString path = QString::fromLocal8Bit(argv[2]);
        const QByteArray out = std::strcmp(argv[1], "--floor") == 0
                                   ? floorOf({path, readBytes(path)}, importBox(false))
                                   : webJpeg(QFile::encodeName(path), importBox(false));
        std::printf("%lld bytes\n", qint64(out.size()));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--make") == 0) {
        initPhotoLibrary();
        for (const FloorCase& c : floorCases(QString::fromLocal8Bit(argv[2])))
            std::printf("%s: %s\n", qPrintable(c.what), qPrintable(c.files.front().path));
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], floorProcessOption) == 0) {
        initPhotoLibrary();
        return floorProcess(app.arguments().mid(2));
    }
    if (argc == 4 && std::strcmp(argv[1], "--peak-one") == 0)
        return measureOnePeak(argv[3], std::strcmp(argv[2], "pair") == 0);
    if (argc == 5 && std::strcmp(argv[1], "--import") == 0)
        return timedImport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    const bool memoryOnly = argc > 1 && std::strcmp(argv[1], "memory") == 0;
    const bool reimportOnly = argc > 1 && std::strcmp(argv[1], "reimport") == 0;
    const char* mode = argc > 1 && !std::isdigit(static_cast<unsigned char>(argv[1][0])) ? argv[1] : "";
    const char* runsArgument = *mode != 0 ? (argc > 2 ? argv[2] : nullptr) : (argc > 1 ? argv[1] : nullptr);
    const int runs = runsArgument != nullptr ? std::max(1, std::atoi(runsArgument)) : 3;
    initPhotoLibrary();
    const int cores = QThread::idealThreadCount();

    QTemporaryDir dir;
    if (std::strcmp(mode, "floor") == 0 || std::strcmp(mode, "parts") == 0 || std::strcmp(mode, "count") == 0 ||
        std::strcmp(mode, "workers") == 0 || std::strcmp(mode, "double") == 0) {
        const QString outputs = dir.filePath("out");
        QDir().mkpath(outputs);
        if (std::strcmp(mode, "double") == 0) {
            printDouble(dir.filePath("double"), outputs, cores, runs);
        } else if (std::strcmp(mode, "floor") == 0) {
            printFloor(dir.filePath("floor"), outputs, cores, runs);
            printCount(dir.filePath("count"), cores, runs);
        } else if (std::strcmp(mode, "workers") == 0)
            printWorkers(dir.filePath("floor"), outputs, cores, runs);
        else if (std::strcmp(mode, "parts") == 0)
            printParts(dir.filePath("parts"), runs);
        else
            printCount(dir.filePath("count"), cores, runs);
        return 0;
    }
    if (memoryOnly) {
        printPeaks(dir.filePath("heavy"), cores);
        return 0;
    }
    std::printf("Making the camera JPEG (%d x %d, quality 90)...\n", cameraWidth, cameraHeight);
    const QByteArray jpeg = cameraJpeg();
    if (reimportOnly) {
        photoFolder(dir.filePath("200"), 200, jpeg);
        printReimport(dir.filePath("200"), dir.filePath("reimport"), cores, jpeg);
        return 0;
    }
    QDir().mkpath(dir.filePath("floor-out"));
    printFloor(dir.filePath("floor"), dir.filePath("floor-out"), cores, runs);
    std::printf("\n");
    const QStringList twenty = photoFolder(dir.filePath("20"), 20, jpeg);
    photoFolder(dir.filePath("200"), 200, jpeg);
    const QString outputs = dir.filePath("out");
    QDir().mkpath(outputs + "/images_h810");
    std::printf("%lld KB a photo, %d cores, median of %d runs\n\n", qint64(jpeg.size() / 1024), cores, runs);

    const std::vector<double> ms = medianMs(
        runs, {
                  [&] { importAll(dir.filePath("20"), outputs, cores); },
                  [&] { importAll(dir.filePath("20"), outputs, 1); },
                  [&] {
                      runEach("vipsthumbnail", twenty, [&](const QString& source) {
                          return QStringList{source, "--size", "1200x810",
                                             "-o", outputOf(outputs, source) + "[Q=88,strip]"};
                      });
                  },
                  // The real ImageMagick, whatever stands in for it earlier in the PATH.
                  [&] {
                      runEach("/usr/bin/convert", twenty, [&](const QString& source) {
                          return QStringList{source, "-resize", "1200x810>", "-quality", "88", outputOf(outputs, source)};
                      });
                  },
                  [&] { importAll(dir.filePath("200"), outputs, cores); },
              });
    const double kelvora = ms[0] / 20, oneThread = ms[1] / 20, vipsthumbnail = ms[2] / 20, convert = ms[3] / 20,
                 kelvora200 = ms[4] / 200;

    std::printf("per photo, 6000 x 4000 JPEG into 1200 x 810, quality 88:\n");
    std::printf("  Kelvora, %d workers          %8.1f ms\n", cores, kelvora);
    std::printf("  Kelvora, one worker          %8.1f ms\n", oneThread);
    std::printf("  vipsthumbnail, one a photo   %8.1f ms   %5.1f x Kelvora\n", vipsthumbnail, vipsthumbnail / kelvora);
    std::printf("  ImageMagick convert -resize  %8.1f ms   %5.1f x Kelvora\n", convert, convert / kelvora);
    std::printf("\nKelvora per photo, %d workers: %.1f ms at 20 photos, %.1f ms at 200 (%.2f x)\n", cores, kelvora,
                kelvora200, kelvora200 / kelvora);
    std::printf("libvips memory at its highest: %.0f MB\n", double(vips_tracked_get_mem_highwater()) / (1 << 20));
    printReimport(dir.filePath("200"), dir.filePath("reimport"), cores, jpeg);
    printPeaks(dir.filePath("heavy"), cores);
    return 0;
}
