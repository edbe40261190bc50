#pragma once

// The import benchmark's modes, each in a file of its own, and the child
// processes they start; import_bench_main.cpp names them on the command line.
#include <QByteArray>
#include <QString>

// Both goals of the import for each folder: one worker against the floor,
// and the speed-up from every worker against the machine's own for the
// floor run as independent processes, all timed in turn in the same runs;
// then the peak memory of the import on every worker against the budget.
void printFloor(const QString& root, const QString& outputs, int cores, int runs);

// 200 against 2,000 small photos (hard links to one JPEG, so that the
// folder costs no room): the cost of one photo should stay flat, and the
// peak memory should not grow with the count. Each import runs in a child
// of its own so that its peak is its own.
void printCount(const QString& root, int cores, int runs);

// The speed-up of the import from 1, 2, 4, ... workers, beside the
// machine's own for the floor on as many processes, to see where the
// import stops scaling.
void printWorkers(const QString& root, const QString& outputs, int cores, int runs);

// The modern presentation's import, which also writes every photo at twice
// the box, against today's import of the same folders on every worker and
// on one (goal: at most 1.35 x); then the quality of what each writes: the
// PSNR of the 1200 x 810 image of both, and of the one at twice the density,
// against the original decoded whole, upright, in sRGB, and resized at 16
// bits by a Lanczos filter of three lobes to exactly the image's size, with
// no JPEG encode.
void printDouble(const QString& root, const QString& outputs, int cores, int runs);

// Child: one photo through webJpeg(), or webJpegPair() with `pair`; prints
// how much the decode raised the process's peak resident memory, in bytes.
int measureOnePeak(const QByteArray& path, bool pair);

// Where one photo's time goes: each step of the import alone, as the
// import runs it, on one thread.
void printParts(const QString& root, int runs);

// The peak memory of heavy photos imported at once, one copy per worker,
// with no budget and with the decode budget, each run in a child process.
void printPeaks(const QString& root, int cores);

// Child: imports the `count` photos of `folder` on `workers` workers sharing
// a budget of `budget` bytes (0: none, every photo let in at once), then
// prints its peak before and after, and how many photos were refused.
int measurePeak(const QString& folder, int count, int workers, qint64 budgetBytes);

// A re-import after nothing changed, and after one photo came in at the
// front, which gives every other photo a new number.
void printReimport(const QString& originals, const QString& slideshow, int workers, const QByteArray& jpeg);

// Kelvora's import of 20 and of 200 copies of `jpeg` (the folders "20" and
// "200" under `root`) against one vipsthumbnail process per photo and
// ImageMagick's convert on the same 20 files, per photo.
void printCamera(const QString& root, const QByteArray& jpeg, int cores, int runs);
