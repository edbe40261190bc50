/*
 * Times six operations on each distinct photo of floorCases() and prints their medians as one
 * table row. Each operation is a closure handed to medianMs(), and its place in the list is the
 * index its result is read back by. The last closure repeats the work of the fourth and adds the
 * file write, so the final column is a difference of two medians.
 */
#include "bench/import_bench_modes.h"

#include "bench/bench_support.h"
#include "bench/import_bench_support.h"
#include "bench/import_floor.h"
#include "photos/import_photo.h"
#include "photos/photo_caption.h"
#include "photos/picture_header.h"
#include "photos/vips_image.h"
#include "text/atomic_file.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <vector>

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
            // floorCases() lays the kinds out in rounds, so a file equal to the first in suffix
            // and bytes starts the second round. Sixteen copies of one JPEG give one row; a round
            // of JPG, JPG, png, heic gives four and stops at k = 4.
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
                              // libvips evaluates lazily, so the pixels have to be written out
                              // here for the decode and resize to be timed in full.
                              size_t size = 0;
                              g_free(vips_image_write_to_memory(fitted.get(), &size));
                          },
                          [&] { webJpeg(name, box); },
                          [&] { photoCaption(name); },
                          [&] { replaceFile(target, webJpeg(name, box)); },
                      });
            // If webJpeg takes 60 ms and the same with replaceFile() 63 ms, the write column shows
            // 3.0. The two are timed separately, so noise can push a very short write below zero.
            std::printf("  %-48s %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f\n",
                        qPrintable(c.what + " " + QFileInfo(file.path).suffix()), ms[0], ms[1], ms[2], ms[3], ms[4],
                        ms[5] - ms[3]);
            std::fflush(stdout);
        }
    }
}
