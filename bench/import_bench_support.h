#pragma once

// What the import's benchmarks share: the photos they make, the import as
// the window runs it, and the figures of a run in a child process.
#include "bench/import_floor.h"
#include "photos/vips_image.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

// The size of cameraJpeg()'s photo.
inline constexpr int cameraWidth = 6000, cameraHeight = 4000;

inline constexpr qint64 MB = qint64(1) << 20;

// One camera-size JPEG (24 megapixels, quality 90, about what a camera
// writes), made once and copied under each name; progressive as some
// cameras and editors write it, or baseline.
QByteArray cameraJpeg(bool progressive = false);

// The photo-like picture of bench_support at any size.
VipsImagePtr photoPicture(int width, int height);

// The picture in the file format of `suffix` (".png", ".heic[Q=50]"), or
// the end of the benchmark.
QByteArray savedAs(VipsImage* image, const char* suffix);

// A JPEG as a camera writes it: quality 92, colour at half size both ways
// (4:2:0), an EXIF block with its orientation; with `profile` an embedded
// ICC profile as phones write one (Display P3).
QByteArray cameraLikeJpeg(int width, int height, const char* profile = nullptr, int orientation = 1);

// `count` copies of `jpeg` in `folder`, named as a camera names them; their paths.
QStringList photoFolder(const QString& folder, int count, const QByteArray& jpeg);

// Kelvora's import of a folder of originals as the window runs it: the
// import job on a runner of `workers` threads, into the image folder of a
// new slideshow folder under `slideshows`, so that every run converts every
// photo rather than keeping what an earlier run made.
void importAll(const QString& originals, const QString& slideshows, int workers, bool withDouble = false);

// The highest resident memory of this process so far, in bytes.
qint64 peakResident();

// A folder of the floor's photos, and the photos as the floor reads them.
struct FloorCase {
    QString what;
    QString folder;
    std::vector<FloorFile> files;
};

// The floor's folders: camera-like JPEGs at two sizes, upright and on their
// side, one with a Display P3 profile, and a folder mixing them with a PNG
// and a HEIF (when libvips can write one).
std::vector<FloorCase> floorCases(const QString& root);

// The milliseconds `work` takes.
double msOf(const std::function<void()>& work);

// Child: the import of the folder `originals` on `workers` workers; prints
// its milliseconds and its peak resident memory.
int timedImport(const QString& originals, const QString& slideshows, int workers);

// timedImport() in a child of its own, so that its peak is its own:
// milliseconds and peak resident bytes.
std::pair<double, qint64> childImport(const QString& originals, const QString& slideshows, int workers);
