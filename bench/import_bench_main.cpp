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
// Without a mode the floor comes first (import_bench_floor.cpp), then the
// figures above; between them, the re-import of the 200 photos: unchanged,
// then with one photo added at the front.
#include "bench/import_bench_modes.h"
#include "bench/import_bench_support.h"
#include "bench/import_floor.h"
#include "photos/import_photo.h"
#include "photos/photo_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// A child process this program starts, by the option that names its role
// and its number of arguments (0: any).
struct Child {
    const char* option;
    int argc;
    int (*run)(const QCoreApplication& app, char** argv);
};

// One photo through the import or through its floor, for callgrind
// (valgrind --tool=callgrind import_bench --webjpeg photo.jpg; --pair for
// the modern presentation's two pictures).
int onePhoto(const QCoreApplication&, char** argv)
{
    initPhotoLibrary();
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QByteArray name = QFile::encodeName(path);
    if (std::strcmp(argv[1], "--pair") == 0) {
        const WebJpegPair pair = webJpegPair(name, importBox(false), processDecodeBudget(), {});
        std::printf("%lld + %lld bytes\n", qint64(pair.single.size()), qint64(pair.twice.size()));
        return 0;
    }
    const QByteArray out = std::strcmp(argv[1], "--floor") == 0 ? floorOf({path, readBytes(path)}, importBox(false))
                                                                : webJpeg(name, importBox(false));
    std::printf("%lld bytes\n", qint64(out.size()));
    return 0;
}

const Child children[] = {
    {"--peak", 6,
     [](const QCoreApplication&, char** argv) {
         return measurePeak(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                            std::atoll(argv[5]));
     }},
    {"--webjpeg", 3, onePhoto},
    {"--floor", 3, onePhoto},
    {"--pair", 3, onePhoto},
    {"--make", 3,
     [](const QCoreApplication&, char** argv) {
         initPhotoLibrary();
         for (const FloorCase& c : floorCases(QString::fromLocal8Bit(argv[2])))
             std::printf("%s: %s\n", qPrintable(c.what), qPrintable(c.files.front().path));
         return 0;
     }},
    {floorProcessOption, 0,
     [](const QCoreApplication& app, char**) {
         initPhotoLibrary();
         return floorProcess(app.arguments().mid(2));
     }},
    {"--peak-one", 4,
     [](const QCoreApplication&, char** argv) { return measureOnePeak(argv[3], std::strcmp(argv[2], "pair") == 0); }},
    {"--import", 5,
     [](const QCoreApplication&, char** argv) {
         return timedImport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
     }},
};

// A mode of the command line: its figures, in a scratch folder of its own.
struct Mode {
    const char* name;
    void (*run)(const QDir& dir, int cores, int runs);
};

// The folder the imports of a mode write into.
QString outputsIn(const QDir& dir)
{
    const QString outputs = dir.filePath("out");
    QDir().mkpath(outputs);
    return outputs;
}

QByteArray madeCameraJpeg()
{
    std::printf("Making the camera JPEG (%d x %d, quality 90)...\n", cameraWidth, cameraHeight);
    return cameraJpeg();
}

const Mode modes[] = {
    {"floor",
     [](const QDir& dir, int cores, int runs) {
         printFloor(dir.filePath("floor"), outputsIn(dir), cores, runs);
         printCount(dir.filePath("count"), cores, runs);
     }},
    {"parts", [](const QDir& dir, int, int runs) { printParts(dir.filePath("parts"), runs); }},
    {"count", [](const QDir& dir, int cores, int runs) { printCount(dir.filePath("count"), cores, runs); }},
    {"workers",
     [](const QDir& dir, int cores, int runs) { printWorkers(dir.filePath("floor"), outputsIn(dir), cores, runs); }},
    {"double",
     [](const QDir& dir, int cores, int runs) { printDouble(dir.filePath("double"), outputsIn(dir), cores, runs); }},
    {"memory", [](const QDir& dir, int cores, int) { printPeaks(dir.filePath("heavy"), cores); }},
    {"reimport",
     [](const QDir& dir, int cores, int) {
         const QByteArray jpeg = madeCameraJpeg();
         photoFolder(dir.filePath("200"), 200, jpeg);
         printReimport(dir.filePath("200"), dir.filePath("reimport"), cores, jpeg);
     }},
};

// Without a mode, or with a name no mode has: every figure but those of
// the modes of their own (parts, count, workers, double).
void printAll(const QDir& dir, int cores, int runs)
{
    const QByteArray jpeg = madeCameraJpeg();
    QDir().mkpath(dir.filePath("floor-out"));
    printFloor(dir.filePath("floor"), dir.filePath("floor-out"), cores, runs);
    std::printf("\n");
    printCamera(dir.path(), jpeg, cores, runs);
    printReimport(dir.filePath("200"), dir.filePath("reimport"), cores, jpeg);
    printPeaks(dir.filePath("heavy"), cores);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const Child& child : children)
        if (argc > 1 && std::strcmp(argv[1], child.option) == 0 && (child.argc == 0 || argc == child.argc))
            return child.run(app, argv);
    const char* mode = argc > 1 && !std::isdigit(static_cast<unsigned char>(argv[1][0])) ? argv[1] : "";
    const char* runsArgument = *mode != 0 ? (argc > 2 ? argv[2] : nullptr) : (argc > 1 ? argv[1] : nullptr);
    const int runs = runsArgument != nullptr ? std::max(1, std::atoi(runsArgument)) : 3;
    initPhotoLibrary();
    const int cores = QThread::idealThreadCount();

    QTemporaryDir dir;
    const auto found =
        std::find_if(std::begin(modes), std::end(modes), [&](const Mode& m) { return std::strcmp(m.name, mode) == 0; });
    (found != std::end(modes) ? found->run : printAll)(QDir(dir.path()), cores, runs);
    return 0;
}
