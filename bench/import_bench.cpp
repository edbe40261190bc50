// Times the import of camera-size JPEGs, per photo, against one
// vipsthumbnail process per photo and ImageMagick's convert on the same
// files, and Kelvora's import at 20 and at 200 photos to show that the cost
// per photo stays flat.
//
//   import_bench [runs]      (build with -DKELVORA_BENCH=ON, Release)
#include "bench/bench_support.h"
#include "jobs/run_and_wait.h"
#include "photos/import_job.h"
#include "photos/import_photo.h"
#include "photos/photo_library.h"
#include "photos/vips_image.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int cameraWidth = 6000, cameraHeight = 4000;

// One camera-size JPEG (24 megapixels, quality 90, about what a camera
// writes), made once and copied under each name.
QByteArray cameraJpeg()
{
    std::vector<unsigned char> rgb(std::size_t(cameraWidth) * cameraHeight * 3);
    for (int y = 0; y < cameraHeight; ++y)
        photoRow(cameraWidth, cameraHeight, y, rgb.data() + std::size_t(y) * cameraWidth * 3);
    const VipsImagePtr image(
        vips_image_new_from_memory(rgb.data(), rgb.size(), cameraWidth, cameraHeight, 3, VIPS_FORMAT_UCHAR));
    void* data = nullptr;
    size_t size = 0;
    if (!image || vips_jpegsave_buffer(image.get(), &data, &size, "Q", 90, nullptr) != 0)
        std::exit(1);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    g_free(data);
    return bytes;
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
// import job on a runner of `workers` threads, into "{slideshow}/images_h810".
void importAll(const QString& originals, const QString& slideshow, int workers)
{
    JobRunner runner(workers);
    const PhotoImport import = planPhotoImport(originals, slideshow, false);
    runAndWait(runner, photoImportJob(runner, import, [](int, const QString&) {}, {}));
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    initPhotoLibrary();
    const int cores = QThread::idealThreadCount();

    QTemporaryDir dir;
    std::printf("Making the camera JPEG (%d x %d, quality 90)...\n", cameraWidth, cameraHeight);
    const QByteArray jpeg = cameraJpeg();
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
    return 0;
}
