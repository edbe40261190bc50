// Publishing a slideshow of 500 imported photos to OpenSSH's sshd on
// loopback, against OpenSSH's own sftp putting the same folder: the first
// publication, an unchanged one, and one after a photo was inserted at the
// front. Prints medians and ratios.
#include "folder/slideshow_folder.h"
#include "publish/publication_run.h"
#include "publish/rclone_process.h"
#include "record/slideshow_record.h"
#include "tests/support/loopback_servers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Photo numbers run from 1 to this count. With three-digit padding, even the 501st name after the
// insertion keeps the same width.
constexpr int photos = 500;

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// An imported photo's size and entropy: a JPEG of 1200 x 810 at quality 88
// is some 250 KB of incompressible bytes.
QByteArray photoBytes()
{
    // bounded(20000) yields 0 to 19999, so a photo has 240000 to 259999 bytes and sizes differ
    // from one photo to the next.
    QByteArray bytes(240000 + QRandomGenerator::global()->bounded(20000), Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// The number is the photo's place in the show and the second part its identity: imageName(2, 1)
// gives images_h810/002-photo1.jpg. Renumbering changes only the first part.
QString imageName(int number, int photo)
{
    return (imageFolderName + QStringLiteral("/%1-photo%2.jpg")).arg(number, 3, 10, QLatin1Char('0')).arg(photo);
}

// Page 0 shows `first` and page i shows i, so a second call with other arguments changes few
// files. Going from (500, "1") to (501, "0") alters both pages of index 0, adds both pages of
// index 500 and changes the cover; pages 1 to 499 get the same bytes again.
void writePages(const QString& folder, int count, const QString& first)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray image = (i == 0 ? first : QString::number(i)).toUtf8();
        write(folder + u'/' + automaticPageName(i), "<html>auto " + image + "</html>\n");
        write(folder + u'/' + manualPageName(i), "<html>manu " + image + "</html>\n");
    }
    write(folder + u'/' + coverPageName, "<html>cover " + QByteArray::number(count) + "</html>\n");
}

// Takes a copy, so the caller's order survives the sort. The list must not be empty; with an even
// count the upper middle value is taken, index 2 of 4.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The temporary directory is declared first because members are destroyed in reverse: the server
// goes before the directory it was started in is removed.
struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<SshServer> server;
    QString slideshow, home;

    // Names the known hosts file and the key outright. The key is a copy of the one sftpPut uses,
    // so both clients log in with the same identity.
    PublicationRequest request(const QString& folder) const
    {
        PublicationRequest r;
        r.slideshowFolder = slideshow;
        r.target = {Protocol::Sftp, "127.0.0.1", QString::number(server->port()), server->user(), folder};
        r.environment.knownHostsPath = home + "/.ssh/known_hosts";
        r.environment.sshKeyPaths = {home + "/.ssh/id_ed25519"};
        return r;
    }

    PublicationOutcome publish(const QString& folder, double* ms) const
    {
        // The clock covers building the request and the whole publishSlideshow call; dividing
        // nanoseconds by 1e6 keeps fractions of a millisecond.
        QElapsedTimer timer;
        timer.start();
        const PublicationOutcome outcome = publishSlideshow(request(folder), {});
        *ms = double(timer.nsecsElapsed()) / 1e6;
        return outcome;
    }

    double sftpPut(const QString& folder) const
    {
        const QString batch = dir.filePath("batch");
        // The batch file is written before the clock starts. The time does include starting sftp
        // and logging in.
        write(batch, QStringLiteral("put -r %1 %2\n").arg(slideshow, folder).toUtf8());
        QElapsedTimer timer;
        timer.start();
        QProcess sftp;
        // With -b, sftp asks nothing and ends with a non-zero code when the put fails. The known
        // hosts file is passed explicitly because OpenSSH takes the home folder from the account,
        // not from HOME.
        sftp.start("sftp", {"-q", "-b", batch, "-i", server->clientKeyPath(), "-o",
                            "UserKnownHostsFile=" + home + "/.ssh/known_hosts", "-P", QString::number(server->port()),
                            server->user() + "@127.0.0.1"});
        // -1 waits without limit; the default of 30 seconds could cut a long transfer short.
        sftp.waitForFinished(-1);
        if (sftp.exitCode() != 0) {
            std::fprintf(stderr, "sftp failed: %s\n", sftp.readAllStandardError().constData());
            std::exit(1);
        }
        return double(timer.nsecsElapsed()) / 1e6;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, and max raises that to 1, so the medians always
    // have a value.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    Bench bench;
    QString whyNot;
    // The server comes first because the home folder below is filled from its client key and host
    // key line.
    bench.server = SshServer::start(bench.dir.filePath("server"), &whyNot);
    if (!bench.server) {
        std::fprintf(stderr, "sshd cannot start: %s\n", qPrintable(whyNot));
        return 1;
    }
    bench.home = bench.dir.filePath("home");
    // The folder must exist before the next two steps, since neither QFile::copy nor opening a
    // file creates a missing folder.
    QDir().mkpath(bench.home + "/.ssh");
    QFile::copy(bench.server->clientKeyPath(), bench.home + "/.ssh/id_ed25519");
    write(bench.home + "/.ssh/known_hosts", bench.server->hostKeyLine().toUtf8() + "\n");
    // Processes started from here on inherit this home, so it is set before the first transfer.
    qputenv("HOME", bench.home.toUtf8());

    bench.slideshow = bench.dir.filePath("diaporama");
    QDir().mkpath(imageFolderOf(bench.slideshow));
    qint64 folderBytes = 0;
    for (int i = 1; i <= photos; ++i) {
        const QByteArray bytes = photoBytes();
        // Only photos are counted, so the size printed at the end leaves out the pages.
        folderBytes += bytes.size();
        write(bench.slideshow + u'/' + imageName(i, i), bytes);
    }
    writePages(bench.slideshow, photos, "1");

    std::vector<double> sftp, first, again, cold;
    int sentAgain = 0;
    // Each run sends to remote folders of its own, and the three publications depend on their
    // order: first, unchanged, then unchanged after rclone was stopped.
    for (int run = 0; run < runs; ++run) {
        const QString folder = bench.server->root() + QStringLiteral("/run%1").arg(run);
        sftp.push_back(bench.sftpPut(bench.server->root() + QStringLiteral("/sftp%1").arg(run)));
        // Without this, a later run would start from the record left by the run before and not
        // count as a first publication.
        QFile::remove(recordPath(bench.slideshow));
        double ms = 0;
        bench.publish(folder, &ms);
        first.push_back(ms);
        // Keeps the largest count over all runs and both unchanged publications, so one run that
        // sent files shows even if the others sent none.
        sentAgain = std::max(sentAgain, bench.publish(folder, &ms).sent);
        again.push_back(ms);
        // The same once Kelvora has started again: rclone starts and logs in anew.
        RcloneProcess::stopKept();
        sentAgain = std::max(sentAgain, bench.publish(folder, &ms).sent);
        cold.push_back(ms);
    }

    // A photo inserted at the front: every image renumbered, the new one
    // and the pages that changed sent.
    const QString folder = bench.server->root() + QStringLiteral("/run%1").arg(runs - 1);
    // 001-photo1.jpg becomes 002-photo1.jpg, which differs from 002-photo2.jpg, so no rename meets
    // an existing file.
    for (int i = photos; i >= 1; --i)
        QFile::rename(bench.slideshow + u'/' + imageName(i, i), bench.slideshow + u'/' + imageName(i + 1, i));
    const QByteArray added = photoBytes();
    // Photo 0 takes the number 001 that the renames left free.
    write(bench.slideshow + u'/' + imageName(1, 0), added);
    writePages(bench.slideshow, photos + 1, "0");
    qint64 pageBytes = 0;
    // Sums every page in the folder, 2 x 501 plus the cover, and not just the changed ones; this
    // is the allowance the bytes sent are compared with.
    for (const QFileInfo& page : QDir(bench.slideshow).entryInfoList({"*.html"}, QDir::Files))
        pageBytes += page.size();
    double insertMs = 0;
    // Goes to the last run's folder with its record still in place, so the publication starts from
    // what that run left.
    const PublicationOutcome inserted = bench.publish(folder, &insertMs);

    // The first publication into a folder that is there already, empty, as
    // a web space's own folder is: the files then take their names one by one.
    std::vector<double> intoFolder;
    for (int run = 0; run < runs; ++run) {
        const QString there = bench.server->root() + QStringLiteral("/there%1").arg(run);
        // The server's root is on this machine, so the remote folder can be made directly on disk,
        // outside the timing.
        QDir().mkpath(there);
        // Makes this a first publication again; the slideshow now holds 501 photos.
        QFile::remove(recordPath(bench.slideshow));
        double ms = 0;
        bench.publish(there, &ms);
        intoFolder.push_back(ms);
    }

    const double sftpMs = median(sftp), firstMs = median(first), againMs = median(again), coldMs = median(cold);
    std::printf("publish_bench: %d photos, %.1f MB, sshd on loopback, median of %d\n", photos, double(folderBytes) / 1e6, runs);
    std::printf("  OpenSSH sftp put -r          %8.0f ms\n", sftpMs);
    // Throughput is the inverse ratio of the times: 4000 ms for sftp against 5000 ms here gives
    // 0.80, just at the goal.
    std::printf("  first publication            %8.0f ms   throughput %.2f x sftp's (goal >= 0.8)\n", firstMs,
                sftpMs / firstMs);
    std::printf("  unchanged re-publication     %8.0f ms   %.1f %% of the first (goal <= 5 %%), %d files sent\n",
                againMs, 100 * againMs / firstMs, sentAgain);
    std::printf("    the same after Kelvora restarted %8.0f ms   %.1f %% of the first (rclone started, a new login)\n", coldMs,
                100 * coldMs / firstMs);
    std::printf("  first, into an empty folder  %8.0f ms   throughput %.2f x sftp's\n", median(intoFolder),
                sftpMs / median(intoFolder));
    std::printf("  one photo inserted in front  %8.0f ms   %d sent, %d renamed, %lld bytes sent = %.2f x (one photo "
                "+ the pages) (goal <= 1)\n",
                insertMs, inserted.sent, inserted.renamed, static_cast<long long>(inserted.bytesSent),
                double(inserted.bytesSent) / double(added.size() + pageBytes));
    return 0;
}
