/*
 * Makes the benchmarks' test photos from a generated picture, runs whole imports on them and
 * measures time and peak memory. Pictures are built in memory by libvips, encoded once, and the
 * encoded bytes are then saved under as many names as a folder needs. For a peak that belongs to
 * one import alone, childImport() starts this program again, the child runs timedImport(), and the
 * two figures come back as text on its standard output. A failed encode or child import ends the
 * whole program, so callers get no error to handle.
 */
#include "bench/import_bench_support.h"

#include "bench/bench_support.h"
#include "folder/slideshow_folder.h"
#include "jobs/run_and_wait.h"
#include "photos/import_job.h"
#include "photos/photo_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// One kind of photo in a floor case's folder.
struct FloorKind {
    // Without the dot; floorCase() puts the dot into the file name.
    QString suffix;
    QByteArray bytes;
    bool turned = false; // stored on its side
};

// Writes `copies` rounds of all kinds. The name holds the round and then the kind, so i = 1, k = 2
// with a PNG gives IMG_0102.png, and sorting by name keeps the kinds alternating. The byte arrays
// in the case share their data with `kinds`, so more copies cost little memory.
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

} // namespace

QByteArray cameraJpeg(bool progressive)
{
    std::vector<unsigned char> rgb(std::size_t(cameraWidth) * cameraHeight * 3);
    for (int y = 0; y < cameraHeight; ++y)
        photoRow(cameraWidth, cameraHeight, y, rgb.data() + std::size_t(y) * cameraWidth * 3);
    // libvips does not copy these pixels. `rgb` is declared before the image and so outlives it,
    // which the save below relies on.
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

// Unlike in cameraJpeg(), the image outlives this function, so the pixels cannot sit in a local
// vector. They are allocated with g_malloc() and released by the image's "postclose" signal, once
// libvips has finished with them.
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

// libvips picks the encoder from the suffix and reads the options in its square brackets. The
// result is copied into the byte array, so libvips' own buffer can be freed at once.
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

// The orientation is only written as metadata; the pixels are not turned. A 6000 x 4000 photo with
// orientation 8 is still stored 6000 wide, and the reader has to turn it.
QByteArray cameraLikeJpeg(int width, int height, const char* profile, int orientation)
{
    VipsImagePtr image = photoPicture(width, height);
    VipsImage* copy = nullptr;
    // Metadata is set on a copy, since a libvips image may be shared. The copy keeps its own
    // reference to the source, so letting go of the first pointer does not free the pixels.
    if (vips_copy(image.get(), &copy, nullptr) != 0)
        std::exit(1);
    image.reset(copy);
    vips_image_set_int(image.get(), VIPS_META_ORIENTATION, orientation);
    // libvips' text form of an EXIF value: the value, then in brackets the text, type, component
    // count and size. Seven letters and the closing zero make the 8.
    vips_image_set_string(image.get(), "exif-ifd0-Make", "KELVORA (KELVORA, ASCII, 8 components, 8 bytes)");
    // By default libvips stops halving the colour at quality 90 and above, so at 92 the
    // subsampling has to be asked for.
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
        // Numbering starts at 0001, which leaves DSC_0000 free for a photo that must sort before
        // all of these.
        files << folder + QString::asprintf("/DSC_%04d.JPG", i + 1);
        save(files.last(), jpeg);
    }
    return files;
}

void importAll(const QString& originals, const QString& slideshows, int workers, bool withDouble)
{
    // The folder and everything imported into it are deleted on return. It is declared before the
    // runner, so the runner is destroyed first. `slideshows` must already exist, as QTemporaryDir
    // does not create missing parents.
    const QTemporaryDir slideshow(slideshows + QStringLiteral("/run-XXXXXX"));
    QDir().mkpath(imageFolderOf(slideshow.path()));
    JobRunner runner(workers);
    const PhotoImport import = planPhotoImport(originals, slideshow.path(), false, withDouble);
    runAndWait(runner, photoImportJob(runner, import, [](int, const QString&) {}, {}));
}

// Linux keeps this figure in kB on the VmHWM line, so "VmHWM: 2048 kB" gives 2,097,152. It covers
// the whole life of the process and does not fall when memory is freed. Returns -1 if the line
// cannot be found.
qint64 peakResident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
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
    // Asks libvips whether it was built with a HEIF encoder, because savedAs() would end the
    // program without one. The mixed folder then has 4 rounds of 3 photos instead of 4 rounds of
    // 4.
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

int timedImport(const QString& originals, const QString& slideshows, int workers)
{
    initPhotoLibrary();
    const double ms = msOf([&] { importAll(originals, slideshows, workers); });
    // The time goes out as whole microseconds: 1234.567 ms is printed as 1234567, and
    // childImport() divides by 1000. Setting up the library is left out of the time but counts
    // towards the peak.
    std::printf("%lld %lld\n", qint64(ms * 1000), peakResident());
    return 0;
}

std::pair<double, qint64> childImport(const QString& originals, const QString& slideshows, int workers)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {"--import", originals, slideshows, QString::number(workers)});
    // -1 waits without a time limit, as a large import may take longer than the 30 seconds
    // QProcess allows by default.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "the import of %s failed\n", qPrintable(originals));
        std::exit(1);
    }
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    return {figures.value(0).toDouble() / 1000, figures.value(1).toLongLong()};
}
