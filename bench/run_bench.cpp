// Times whole generation runs, without the window, on folders of generated
// pictures: per image on one worker and on every worker, against a bare
// single-thread decode of the same files at the preview scale; per image at
// 200 and at 2,000 images to show that the cost stays linear; and the peak
// resident memory of a run of 20 and of 200 large photos, each measured in
// a process of its own.
//
//   run_bench [runs]            (build with -DKELVORA_BENCH=ON, Release)
//   run_bench --photos [runs]   only the 200 JPEGs of 1200 x 810, then 200
//                               against 2,000 of them, each count in a
//                               process of its own: ms per image and peak
//                               resident memory (VmHWM)
#include "bench/bench_support.h"
#include "jobs/job_runner.h"
#include "jobs/run_and_wait.h"
#include "slides/image_list.h"
#include "slides/slide_run.h"
#include "tests/probe/picture_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Kind { Jpeg, Png };

// One whole generation run on `workers`, as the window starts it, waited for to its end.
void runSlides(int workers, const SlideRun& run)
{
    JobRunner runner(workers);
    runAndWait(runner, slideGenerationJob(runner, run, [](int, const Picture&) {}, {}));
}

QByteArray photo(Kind kind, int width, int height)
{
    if (kind == Kind::Png)
        return writePng(width, height, [&](int y, png_bytep out) { photoRow(width, height, y, out); });
    return writeJpeg(width, height, [&](int y, unsigned char* out) { photoRow(width, height, y, out); });
}

// A slideshow folder whose image folder holds `count` copies of one picture.
struct Slideshow {
    QString folder;
    QString images;
    QStringList files;
    Kind kind;

    Slideshow(const QString& where, int count, Kind pictureKind, int width, int height)
        : folder(where), images(where + "/images_h810"), kind(pictureKind)
    {
        QDir().mkpath(images);
        const QByteArray picture = photo(kind, width, height);
        for (int i = 0; i < count; ++i) {
            files << images + QString::asprintf(kind == Kind::Png ? "/%05d.png" : "/%05d.jpg", i);
            save(files.last(), picture);
        }
    }

    // Into the slideshow folder over the pages of the run before, or, when
    // `fresh`, into a new empty folder: replacing a file costs more than
    // creating one (ext4 starts writing the new data out at the rename).
    void run(int workers, bool fresh) const
    {
        static int runs = 0;
        QString pages = folder;
        if (fresh) {
            pages = folder + QString::asprintf("/fresh-%d", ++runs);
            QDir().mkdir(pages);
        }
        runSlides(workers, {pages, images, listImageFolder(images), QStringLiteral("5"), false});
    }

    void bareDecodes() const
    {
        for (const QString& file : files)
            kind == Kind::Png ? barePng(file, false) : bareJpeg(file, false);
    }
};

long peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peak memory of a run over the photos of `show`, in a process of its own
// that does nothing else.
long peakOfRun(const Slideshow& show)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--peak", show.folder, show.images});
    child.waitForFinished(-1);
    return std::atol(child.readAllStandardOutput().constData());
}

// The process's peak resident memory as the kernel counts it, in kB.
long highWaterKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// In a process of its own: `count` photos of 1200 x 810, run `runs` times
// on every worker into fresh folders; prints the median ms per image, the
// median of a bare decode of them all per image, and VmHWM in kB.
int countChild(int count, int runs)
{
    QTemporaryDir root;
    const Slideshow show(root.filePath(QStringLiteral("photos")), count, Kind::Jpeg, 1200, 810);
    const std::vector<double> ms = medianMs(runs, {[&] { show.run(QThread::idealThreadCount(), true); },
                                                   [&] { show.bareDecodes(); }});
    std::printf("%f %f %ld\n", ms[0] / count, ms[1] / count, highWaterKb());
    return 0;
}

struct CountFigures {
    double perImage = 0, barePerImage = 0;
    long peakKb = 0;
};

CountFigures runCount(int count, int runs)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {"--count", QString::number(count), QString::number(runs)});
    child.waitForFinished(-1);
    CountFigures figures;
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    if (words.size() == 3)
        figures = {words[0].toDouble(), words[1].toDouble(), words[2].toLong()};
    return figures;
}

// The photos alone: the run against the bare decode on one and on every
// worker, then the cost per image and the peak memory at 200 and 2,000.
int photos(int runs)
{
    const int all = QThread::idealThreadCount();
    QTemporaryDir root;
    const Slideshow show(root.filePath(QStringLiteral("200")), 200, Kind::Jpeg, 1200, 810);
    const std::vector<double> ms = medianMs(runs, {[&] { show.run(1, true); }, [&] { show.run(all, true); },
                                                   [&] { show.run(all, false); }, [&] { show.bareDecodes(); }});
    const double bare = ms[3] / 200;
    std::printf("200 JPEG 1200 x 810, median of %d runs, ms per image: 1 worker %.3f, %d workers %.3f, again %.3f, "
                "bare %.3f\n",
                runs, ms[0] / 200, all, ms[1] / 200, ms[2] / 200, bare);
    std::printf("ratios to the bare decode: 1 worker %.2f, %d workers %.2f, again %.2f (goal: %d workers <= 0.6)\n",
                ms[0] / ms[3], all, ms[1] / ms[3], ms[2] / ms[3], all);
    const CountFigures few = runCount(200, runs), many = runCount(2000, std::max(1, runs / 2));
    std::printf("all workers, 1200 x 810: %.3f ms per image (%.2f x bare), peak %.1f MB at 200 images; "
                "%.3f ms per image (%.2f x bare), peak %.1f MB at 2000; per-image ratio %.2f, peak ratio %.2f\n",
                few.perImage, few.perImage / few.barePerImage, double(few.peakKb) / 1024, many.perImage,
                many.perImage / many.barePerImage, double(many.peakKb) / 1024, many.perImage / few.perImage,
                double(many.peakKb) / double(std::max(1L, few.peakKb)));
    return 0;
}

int peakChild(const QString& folder, const QString& images)
{
    runSlides(QThread::idealThreadCount(), {folder, images, listImageFolder(images), QStringLiteral("5"), false});
    std::printf("%ld\n", peakResidentKb());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0)
        return peakChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--count") == 0)
        return countChild(std::atoi(argv[2]), std::max(1, std::atoi(argv[3])));
    if (argc >= 2 && std::strcmp(argv[1], "--photos") == 0)
        return photos(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int all = QThread::idealThreadCount();
    QTemporaryDir root;
    std::printf("median of %d runs, ms per image (run: list, probe, two pages written safely, into an empty\n"
                "folder; again: over the pages of the run before; bare: a single-thread decode at the same scale)\n",
                runs);
    std::printf("%-22s %9s %9s %9s %9s %9s %9s %9s\n", "folder", "1 worker", "again", QString("%1 work.").arg(all).toUtf8().constData(),
                "again", "bare", "1w/bare", "all/bare");

    struct Set {
        const char* name;
        Kind kind;
        int count, width, height;
    };
    const Set sets[] = {{"200 JPEG 1200 x 810", Kind::Jpeg, 200, 1200, 810},
                        {"20 JPEG 6000 x 4000", Kind::Jpeg, 20, 6000, 4000},
                        {"100 PNG 1200 x 810", Kind::Png, 100, 1200, 810},
                        {"2000 JPEG 64 x 48", Kind::Jpeg, 2000, 64, 48}};
    double tinyPerImage = 0;
    for (const Set& set : sets) {
        const Slideshow show(root.filePath(QString::number(set.count) + "-" + QString::number(set.width)), set.count,
                             set.kind, set.width, set.height);
        const std::vector<double> ms = medianMs(runs, {[&] { show.run(1, true); }, [&] { show.run(1, false); },
                                                       [&] { show.run(all, true); }, [&] { show.run(all, false); },
                                                       [&] { show.bareDecodes(); }});
        std::vector<double> per;
        for (double total : ms)
            per.push_back(total / set.count);
        std::printf("%-22s %9.3f %9.3f %9.3f %9.3f %9.3f %9.2f %9.2f\n", set.name, per[0], per[1], per[2], per[3],
                    per[4], per[0] / per[4], per[2] / per[4]);
        if (set.count == 2000)
            tinyPerImage = per[2];
    }

    const Slideshow few(root.filePath("200-tiny"), 200, Kind::Jpeg, 64, 48);
    const double fewPerImage = medianMs(runs, {[&] { few.run(all, true); }})[0] / 200;
    std::printf("\ntiny pictures, all workers, ms per image: %.3f at 200 images, %.3f at 2000 images, ratio %.2f\n",
                fewPerImage, tinyPerImage, tinyPerImage / fewPerImage);

    const long peak20 = peakOfRun(Slideshow(root.filePath("peak-20"), 20, Kind::Jpeg, 6000, 4000));
    const long peak200 = peakOfRun(Slideshow(root.filePath("peak-200"), 200, Kind::Jpeg, 6000, 4000));
    std::printf("peak resident memory of a run of 6000 x 4000 photos, all workers: %.1f MB for 20, %.1f MB for 200, "
                "ratio %.2f\n",
                double(peak20) / 1024, double(peak200) / 1024, double(peak200) / double(std::max(1L, peak20)));
    std::printf("goals: all workers / bare <= 0.6 for the 6000 x 4000 JPEGs; per image flat from 200 to 2000;\n"
                "peak memory the same for 20 and 200 photos\n");
}
