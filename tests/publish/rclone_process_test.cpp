// The rclone a publication leaves for the next one: taken again while it is
// started the same way, stopped when another is needed, and gone with
// Kelvora however Kelvora ends.
#include "publish/rclone_process.h"
#include "publish/rclone_session.h"
#include "tests/support/child_run.h"
#include "tests/support/files.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>

namespace {

// Gone, or left as a zombie for a parent that does not reap it: either way
// no longer running.
bool ended(pid_t pid, int withinMs = 5000)
{
    const QDeadlineTimer deadline(withinMs);
    do {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || stat.readAll().split(' ').value(2) == "Z")
            return true;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

// The soft and hard limits of `pid` named `name` in /proc/PID/limits, as
// "soft hard".
std::string limits(pid_t pid, const QByteArray& name)
{
    QFile file(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).simplified().split(' ').mid(0, 2).join(' ').toStdString();
    return {};
}

// The process of the rclone a publication started with `options` would take.
pid_t keptPid(const QStringList& options)
{
    const std::shared_ptr<RcloneProcess> process = RcloneProcess::kept(options);
    process->release();
    return process->pid();
}

} // namespace

TEST(RcloneProcess, IsTakenAgainUntilAnotherIsNeeded)
{
    if (rcloneProgram().isEmpty())
        GTEST_SKIP() << "rclone is not installed";
    pid_t first = 0;
    {
        RcloneSession session;
        session.call("rc/noop", {});
        first = keptPid({});
    }
    {
        // The next publication, started the same way, finds it answering.
        RcloneSession session;
        EXPECT_EQ(keptPid({}), first);
        session.call("rc/noop", {});
    }
    // One started otherwise replaces it, and the first one ends.
    RcloneSession other({"--no-check-certificate"});
    other.call("rc/noop", {});
    EXPECT_NE(keptPid({"--no-check-certificate"}), first);
    EXPECT_TRUE(ended(first));
    const pid_t second = keptPid({"--no-check-certificate"});
    RcloneProcess::stopKept();
    EXPECT_FALSE(ended(second, 200)) << "stopped while a publication still held it";
}

TEST(RcloneProcess, EndsWhenKelvoraEndsWithoutCleaningUp)
{
    if (rcloneProgram().isEmpty())
        GTEST_SKIP() << "rclone is not installed";
    const char* const pidFile = "KELVORA_TEST_RCLONE_PID";
    if (inChildRun()) {
        RcloneSession session;
        session.call("rc/noop", {});
        writeBytes(qEnvironmentVariable(pidFile), QByteArray::number(keptPid({})));
        std::_Exit(0); // no destructor runs: as a crash ends it
    }
    QTemporaryDir dir;
    QProcessEnvironment environment;
    environment.insert(pidFile, dir.filePath("pid"));
    const ChildRun run = runTestInChild({}, environment);
    ASSERT_TRUE(run.reachedTest) << run.output.toStdString();
    const pid_t pid = readBytes(dir.filePath("pid")).toInt();
    ASSERT_GT(pid, 0) << run.output.toStdString();
    EXPECT_TRUE(ended(pid));
}

TEST(RcloneProcess, NoCoreDumpHoldsThePassword)
{
    if (rcloneProgram().isEmpty())
        GTEST_SKIP() << "rclone is not installed";
    RcloneSession session;
    session.call("rc/noop", {});
    EXPECT_EQ(prctl(PR_GET_DUMPABLE), 0) << "the process that holds the password can be dumped";
    EXPECT_EQ(limits(keptPid({}), "Max core file size"), "0 0");
}
