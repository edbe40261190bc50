// Times whole generation runs, without the window, on folders of generated
// JPEGs: per image against a bare libjpeg decode of the same files at the
// preview scale, and per image at 200 and at 2,000 images to show that the
// cost stays linear.
//
//   run_bench [runs]      (build with -DKELVORA_BENCH=ON, Release)
#include "bench/bench_support.h"
#include "slides/image_list.h"
#include "slides/slide_run.h"
#include "tests/probe/picture_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A slideshow folder whose image folder holds `count` copies of one picture.
struct Slideshow {
    QString folder;
    QString images;
    QStringList files;

    Slideshow(const QString& where, int count, const QByteArray& picture) : folder(where), images(where + "/images_h810")
    {
        QDir().mkpath(images);
        for (int i = 0; i < count; ++i) {
            files << images + QString::asprintf("/%05d.jpg", i);
            save(files.last(), picture);
        }
    }

    // Into the slideshow folder over the pages of the run before, or, when
    // `fresh`, into a new empty folder: replacing a file costs more than
    // creating one (ext4 starts writing the new data out at the rename).
    void run(bool fresh) const
    {
        static int runs = 0;
        QString pages = folder;
        if (fresh) {
            pages = folder + QString::asprintf("/fresh-%d", ++runs);
            QDir().mkdir(pages);
        }
        const SlideRun slides{pages, images, listImageFolder(images), QStringLiteral("5"), false};
        runSlideGeneration(slides, [](int, const Picture&) {});
    }

    void bareDecodes() const
    {
        for (const QString& file : files)
            bareJpeg(file, false);
    }
};

QByteArray photo(int width, int height)
{
    return writeJpeg(width, height, [&](int y, unsigned char* out) { photoRow(width, height, y, out); });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir root;
    std::printf("median of %d runs, ms per image (run: list, probe, two pages written safely;\n"
                "fresh: into an empty folder, again: over the pages of the run before)\n", runs);
    std::printf("%-24s %9s %9s %9s %11s %11s\n", "folder", "fresh", "again", "bare", "fresh/bare", "again/bare");

    struct Set {
        const char* name;
        int count, width, height;
    };
    const Set sets[] = {{"200 JPEG 1200 x 810", 200, 1200, 810},
                        {"20 JPEG 6000 x 4000", 20, 6000, 4000},
                        {"2000 JPEG 64 x 48", 2000, 64, 48}};
    double tinyPerImage = 0;
    for (const Set& set : sets) {
        const Slideshow show(root.filePath(QString::number(set.count) + "-" + QString::number(set.width)), set.count,
                             photo(set.width, set.height));
        const std::vector<double> ms =
            medianMs(runs, {[&] { show.run(true); }, [&] { show.run(false); }, [&] { show.bareDecodes(); }});
        const double fresh = ms[0] / set.count, again = ms[1] / set.count, bare = ms[2] / set.count;
        std::printf("%-24s %9.3f %9.3f %9.3f %11.2f %11.2f\n", set.name, fresh, again, bare, fresh / bare,
                    again / bare);
        if (set.count == 2000)
            tinyPerImage = fresh;
    }

    const Slideshow few(root.filePath("200-tiny"), 200, photo(64, 48));
    const double fewPerImage = medianMs(runs, {[&] { few.run(true); }})[0] / 200;
    std::printf("\ntiny pictures, fresh runs, ms per image: %.3f at 200 images, %.3f at 2000 images, ratio %.2f\n", fewPerImage,
                tinyPerImage, tinyPerImage / fewPerImage);
    std::printf("goals: run/bare <= 1.3 for the photo folders; per image flat within 20 %% from 200 to 2000\n");
}
