#pragma once

// What the benchmarks share: photo-like picture content, bare library
// decodes to compare the program with, and a fair timer.
#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// One row of a photo-like RGB picture: soft light, a few shapes, fine
// texture and grain, so that files compress like photographs (about 190 KB
// for a 1200 x 810 JPEG), not like flat colour.
void photoRow(int width, int height, int y, unsigned char* rgb);

// Writes a file or ends the benchmark.
void save(const QString& path, const QByteArray& bytes);

// A plain libjpeg decode to BGRA: at the probe's scale row by row, or at
// full scale into a whole-picture buffer. Returns the scale used, in eighths.
unsigned bareJpeg(const QString& path, bool fullScale);

// A plain libpng decode to BGRA: row by row, or into a whole-picture buffer.
unsigned barePng(const QString& path, bool wholePicture);

// Median milliseconds of each piece of work over `runs` runs, the pieces
// taking turns run after run so that a change in the machine's load
// touches all alike; one run before them warms the caches.
std::vector<double> medianMs(int runs, const std::vector<std::function<void()>>& works);
