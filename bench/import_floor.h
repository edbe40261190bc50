#pragma once

// The import's floor: the least work one photo needs, on one thread, and
// what the machine itself gains from running that floor on every core.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// One photo of a floor run: its bytes, read once before the runs, and
// whether it is stored on its side (EXIF orientation 5 to 8).
struct FloorFile {
    QString path;
    QByteArray bytes;
    bool turned = false;
};

// The whole file, or the end of the benchmark.
QByteArray readBytes(const QString& path);

// The floor of one photo by its kind: a JPEG's DCT-scaled decode, a PNG's
// or a HEIF's bare decode, then the bilinear fit, the quarter turn of a
// photo on its side and the quality-88 encode.
QByteArray floorOf(const FloorFile& file, QSize box);

// Milliseconds of the floor of every file, each read from disk as the import
// reads it, on `processes` processes of this program that share nothing but
// the number of the next file to take: the machine's own speed-up for
// independent decodes. The clock runs from the moment every process is
// started and waiting until the last one is done. `scratch` is a folder
// for the list of files and the shared counter.
double floorOnProcesses(const std::vector<FloorFile>& files, QSize box, int processes, const QString& scratch);

// A floor process: `arguments` as floorOnProcesses() gives them, after the
// option that names this role. Returns the exit code.
int floorProcess(const QStringList& arguments);

// The option of floorProcess() on this program's command line.
inline constexpr const char* floorProcessOption = "--floor-process";
