#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>

// One `rclone rcd`, listening on a free port of the loopback interface
// behind a login of random bytes, with an empty configuration of its own
// and its caches in a private temporary folder. Another user can read that
// port and listen on it first: what connects there checks listens() before
// it sends anything. A publication takes the
// one the last publication left when it was started the same way
// (kept()): a second publication soon after the first pays neither
// rclone's start nor, while rclone keeps them, new logins to the server.
//
// It is stopped once nobody has used it for a few minutes, when another is
// needed, when Kelvora exits, and by the kernel when Kelvora ends any
// other way: it is started by a thread of its own that lives as long as
// it does, and rclone is told to end with that thread.
class RcloneProcess {
public:
    // The rclone started with `options` on its command line, and the SSH
    // agent at `agentSocket` (none when empty), that the last caller was
    // given, when it still runs; else a new one, and the old one is stopped
    // once nobody holds it. Either way held for the caller, who releases it.
    static std::shared_ptr<RcloneProcess> kept(const QStringList& options, const QString& agentSocket = {});

    // Test seam, for tests and benchmarks: stops the kept rclone now, as
    // Kelvora's exit does, so that the next publication starts its own.
    static void stopKept();

    // Test seam: the next rclone started is told to listen on `port`, not
    // on a free one, so that a test can take it first, as another user
    // could between the choice of a port and rclone's start.
    static void listenNextOn(quint16 port);

    explicit RcloneProcess(const QStringList& options, const QString& agentSocket = {});
    ~RcloneProcess(); // stops rclone

    RcloneProcess(const RcloneProcess&) = delete;
    RcloneProcess& operator=(const RcloneProcess&) = delete;

    // False when rclone could not be started at all (not installed, no
    // free port, no private folder).
    bool started() const { return pid_ > 0; }
    bool running();
    void stop();

    // Test seam: the process, for tests that watch it end or read its limits.
    pid_t pid() const { return pid_; }
    quint16 port() const { return port_; }
    // The value of the Authorization header its interface asks for.
    QByteArray authorization() const { return authorization_; }
    QString folder() const { return folder_.path(); }

    // Held from kept() until a publication is done with it: it is not
    // stopped for being idle meanwhile.
    void release();

    // Whether the socket listening on its port now is rclone's: the one it
    // was first found listening on, still open in rclone. Checked once a
    // connection is made and before anything is sent on it, each time:
    // since the last one rclone could have ended and another program
    // taken the port.
    bool listens();

    // Whether rclone was found listening once already.
    bool ready() const { return listener_ != 0; }

    // `password` in rclone's obscured form, as this rclone first gave it:
    // the same remote for the same login, and so the connections rclone
    // keeps. Empty when it was not asked yet.
    QString obscured(const QString& password);
    void setObscured(const QString& password, const QString& obscured);

private:
    void keep();
    bool alive(); // with mutex_ held
    void hold();
    bool holdIfRunning(); // false, and not held, when it no longer runs
    bool sameStart(const QStringList& options, const QStringList& environment) const;

    const QStringList options_;
    QStringList environment_; // as the user's is, without what is rclone's own, with the agent it was given
    QTemporaryDir folder_;
    quint16 port_ = 0;
    QByteArray authorization_;
    std::atomic<ino_t> listener_ = 0; // the inode of its listening socket
    int listenerFd_ = -1;              // that socket's number in rclone, with mutex_ held
    QHash<QByteArray, QString> obscured_; // by the password's SHA-256

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread keeper_;
    pid_t pid_ = 0;
    bool exited_ = false, stopping_ = false;
    int holders_ = 0;
    std::chrono::steady_clock::time_point lastUse_;
};

// The rclone program on PATH, or an empty string.
QString rcloneProgram();
