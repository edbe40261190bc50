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
//   run_bench --modern [runs]   the same 200 JPEGs, the classic run against
//                               the modern presentation's (its thumbnails
//                               and pages), on one and on every worker
#include "bench/bench_support.h"
#include "folder/slideshow_folder.h"
#include "jobs/job_runner.h"
#include "jobs/run_and_wait.h"
#include "slides/image_list.h"
#include "slides/modern/modern_run.h"
#include "slides/slide_run.h"
#include "tests/probe/picture_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Kind { Jpeg, Png };

// One whole generation run on `workers`, as the window starts it, waited for to its end.
void runSlides(int workers, const SlideRun& run, bool modern = false)
{
    JobRunner runner(workers);
    // The window's preview draws at most one picture a frame of 16 ms, the
    // latest; a preview still to be made is made then.
    const PictureShown shown = [sinceDrawn = QElapsedTimer()](int, const Picture& picture) mutable {
        if (sinceDrawn.isValid() && sinceDrawn.elapsed() < 16)
            return;
        sinceDrawn.start();
        previewOf(picture);
    };
    runAndWait(runner, modern ? modernGenerationJob(runner, {run, QStringLiteral("Album"), {}}, shown, {})
                              : slideGenerationJob(runner, run, shown, {}));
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
        : folder(where), images(imageFolderOf(where)), kind(pictureKind)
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
    void run(int workers, bool fresh, bool modern = false) const
    {
        static int runs = 0;
        QString pages = folder;
        if (fresh) {
            pages = folder + QString::asprintf("/fresh-%d", ++runs);
            QDir().mkdir(pages);
        }
        runSlides(workers, {pages, images, listImageFolder(images), QStringLiteral("5"), false, {}}, modern);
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

// Wall time and processor time of pieces of work, run by turns as
// medianMs runs them. The machine may be shared: the processor time, of
// the whole process and of the runner's thread alone, tells what two free
// cores would give, max(all / cores, runner's thread), when the wall time
// cannot.
struct Timing {
    double wall = 0, cpu = 0, runnerCpu = 0; // ms, medians
};

double cpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + double(usage.ru_utime.tv_usec)
            + double(usage.ru_stime.tv_usec))
        / 1000;
}

std::vector<Timing> timings(int runs, const std::vector<std::function<void()>>& works)
{
    std::vector<std::vector<Timing>> all(works.size());
    for (int run = -1; run < runs; ++run) // run -1 warms the cache
        for (std::size_t i = 0; i < works.size(); ++i) {
            const double cpu = cpuMs(RUSAGE_SELF), runner = cpuMs(RUSAGE_THREAD);
            const auto start = std::chrono::steady_clock::now();
            works[i]();
            const double wall =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (run >= 0)
                all[i].push_back({wall, cpuMs(RUSAGE_SELF) - cpu, cpuMs(RUSAGE_THREAD) - runner});
        }
    std::vector<Timing> medians;
    for (std::vector<Timing>& piece : all) {
        Timing median;
        for (double Timing::*field : {&Timing::wall, &Timing::cpu, &Timing::runnerCpu}) {
            std::sort(piece.begin(), piece.end(), [field](const Timing& a, const Timing& b) { return a.*field < b.*field; });
            median.*field = piece[piece.size() / 2].*field;
        }
        medians.push_back(median);
    }
    return medians;
}

// In a process of its own: `count` photos of 1200 x 810, run `runs` times
// on every worker into fresh folders; prints, per image, the median wall
// and processor ms of the run and of a bare decode of them all, then VmHWM
// in kB.
int countChild(int count, int runs)
{
    QTemporaryDir root;
    const Slideshow show(root.filePath(QStringLiteral("photos")), count, Kind::Jpeg, 1200, 810);
    const std::vector<Timing> t =
        timings(runs, {[&] { show.run(QThread::idealThreadCount(), true); }, [&] { show.bareDecodes(); }});
    std::printf("%f %f %f %f %ld\n", t[0].wall / count, t[0].cpu / count, t[1].wall / count, t[1].cpu / count,
                highWaterKb());
    return 0;
}

struct CountFigures {
    double wall = 0, cpu = 0, bareWall = 0, bareCpu = 0;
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
    if (words.size() == 5)
        figures = {words[0].toDouble(), words[1].toDouble(), words[2].toDouble(), words[3].toDouble(),
                   words[4].toLong()};
    return figures;
}

// The photos alone: the run against the bare decode on one and on every
// worker, then the cost per image and the peak memory at 200 and 2,000.
int photos(int runs)
{
    const int all = QThread::idealThreadCount();
    QTemporaryDir root;
    const Slideshow show(root.filePath(QStringLiteral("200")), 200, Kind::Jpeg, 1200, 810);
    const std::vector<Timing> t = timings(runs, {[&] { show.run(1, true); }, [&] { show.run(all, true); },
                                                 [&] { show.run(all, false); }, [&] { show.bareDecodes(); }});
    const Timing& bare = t[3];
    std::printf("200 JPEG 1200 x 810, median of %d runs, ms per image (wall / processor / runner's thread):\n", runs);
    const char* names[] = {"1 worker", "all workers", "all, again", "bare decode"};
    for (std::size_t i = 0; i < t.size(); ++i)
        std::printf("  %-12s %7.3f / %7.3f / %7.3f   ratio to bare: wall %.2f, processor %.2f, "
                    "on %d free cores %.2f\n",
                    names[i], t[i].wall / 200, t[i].cpu / 200, t[i].runnerCpu / 200, t[i].wall / bare.wall,
                    t[i].cpu / bare.cpu, all, std::max(t[i].cpu / all, t[i].runnerCpu) / bare.cpu);
    std::printf("goal: all workers / bare <= 0.6\n");
    const CountFigures few = runCount(200, runs), many = runCount(2000, std::max(1, runs / 2));
    for (const auto& [count, f] : {std::pair{200, few}, std::pair{2000, many}})
        std::printf("%4d photos, all workers: %.3f ms per image wall (%.2f x bare), %.3f processor (%.2f x bare); "
                    "peak %.1f MB\n",
                    count, f.wall, f.wall / f.bareWall, f.cpu, f.cpu / f.bareCpu, double(f.peakKb) / 1024);
    std::printf("2000 against 200: per image %.2f wall, %.2f processor; peak %.2f\n", many.wall / few.wall,
                many.cpu / few.cpu, double(many.peakKb) / double(std::max(1L, few.peakKb)));
    return 0;
}

// The modern presentation's run against the classic one on the same 200
// photos, each into a fresh folder.
int modernAgainstClassic(int runs)
{
    const int all = QThread::idealThreadCount();
    QTemporaryDir root;
    const Slideshow show(root.filePath(QStringLiteral("200")), 200, Kind::Jpeg, 1200, 810);
    const std::vector<Timing> t = timings(runs, {[&] { show.run(1, true); }, [&] { show.run(1, true, true); },
                                                 [&] { show.run(all, true); }, [&] { show.run(all, true, true); }});
    std::printf("200 JPEG 1200 x 810, median of %d runs, ms per image (wall / processor):\n", runs);
    for (int workers = 0; workers < 2; ++workers) {
        const Timing& classic = t[std::size_t(2 * workers)];
        const Timing& viewer = t[std::size_t(2 * workers + 1)];
        std::printf("  %-12s classic %7.3f / %7.3f   modern %7.3f / %7.3f   modern / classic: wall %.2f, "
                    "processor %.2f\n",
                    workers == 0 ? "1 worker" : "all workers", classic.wall / 200, classic.cpu / 200,
                    viewer.wall / 200, viewer.cpu / 200, viewer.wall / classic.wall, viewer.cpu / classic.cpu);
    }
    std::printf("goal: modern / classic <= 1.3\n");
    return 0;
}

int peakChild(const QString& folder, const QString& images)
{
    runSlides(QThread::idealThreadCount(), {folder, images, listImageFolder(images), QStringLiteral("5"), false, {}});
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
    if (argc >= 2 && std::strcmp(argv[1], "--modern") == 0)
        return modernAgainstClassic(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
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
