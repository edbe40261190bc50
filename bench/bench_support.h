#pragma once

// What the benchmarks share: photo-like picture content, bare library
// decodes to compare the program with, and a fair timer.
#include "photos/fitted_size.h"

#include <QByteArray>
#include <QSize>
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

// The least work an import can do for one JPEG, on one thread: a libjpeg
// decode at the largest DCT reduction still covering its fitted size, a
// bilinear resize to that size, a quarter turn for a photo stored on its
// side (`turned`: fitted upright, so in the box turned too) and a baseline
// quality-88 encode (4:2:0, no optimised tables, as the import writes).
// Returns the JPEG made.
QByteArray floorJpeg(const QByteArray& jpeg, QSize box, bool turned = false);

// The same for a PNG: a plain libpng decode of the whole picture to RGB,
// then the resize and the encode.
QByteArray floorPng(const QByteArray& png, QSize box);

// The resize, the turn and the encode of the floor, from decoded RGB rows
// of `stride` bytes.
QByteArray fittedFloorJpeg(const unsigned char* rgb, int width, int height, std::size_t stride, QSize box,
                           bool turned = false);

// Median milliseconds of each piece of work over `runs` runs, the pieces
// taking turns run after run so that a change in the machine's load
// touches all alike; one run before them warms the caches.
std::vector<double> medianMs(int runs, const std::vector<std::function<void()>>& works);

// The same for pieces of work that time themselves: each returns its own
// milliseconds.
std::vector<double> medianOf(int runs, const std::vector<std::function<double()>>& works);
