#pragma once

#include <QJsonObject>
#include "publish/rclone_process.h"

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

// An error rclone answered with, as it worded it, and the HTTP status of
// its answer; 0 when rclone could not be reached at all.
class RcloneError : public std::runtime_error {
public:
    RcloneError(const QString& message, int status);
    QString message() const { return message_; }
    int status() const { return status_; }

private:
    QString message_;
    int status_;
};

// Keeps this process out of core dumps, and the user's other programs from
// reading its memory (ptrace, /proc/PID/mem): it holds passwords. Kelvora
// does it as it starts; every publication again, for any other program
// that publishes.
void makeProcessUndumpable();

// The call was given up because the user cancelled it.
struct RcloneCancelled {};

// One publication's use of rclone, driven through its remote-control
// interface on loopback (RcloneProcess: the one the last publication left,
// when it was started the same way). What rclone is told, passwords
// included, travels only through that interface, never through its
// command line or its environment, and only on a connection proven to
// reach rclone (RcloneProcess::listens()); else the call fails, status 0.
class RcloneSession {
public:
    // Takes or starts rclone, without waiting for it to be ready: the first
    // call waits, so that what the caller does meanwhile overlaps its start.
    // `options` are added to its command line: never a secret. rclone
    // reaches the SSH agent at `agentSocket`, none when it is empty.
    explicit RcloneSession(const QStringList& options = {}, const QString& agentSocket = {});
    ~RcloneSession(); // leaves rclone to the next publication

    RcloneSession(const RcloneSession&) = delete;
    RcloneSession& operator=(const RcloneSession&) = delete;

    // Calls `method` ("operations/copyfile", …) with `parameters` and
    // returns rclone's answer. Throws RcloneError with rclone's message (or
    // when rclone could not be started), or
    // RcloneCancelled as soon as `cancelled` says so, in which case rclone
    // is stopped: what it was doing is abandoned.
    QJsonObject call(const QString& method, const QJsonObject& parameters,
                     const std::function<bool()>& cancelled = {});

    // The same for a long operation: rclone runs it as a job of its own,
    // polled every few milliseconds; `polled` is called each time with
    // the number of files that job has transferred so far. On a cancel the
    // job is stopped.
    QJsonObject run(const QString& method, QJsonObject parameters, const std::function<bool()>& cancelled,
                    const std::function<void(int transferred)>& polled);

    // `password` in the form rclone's configuration takes it, the same each
    // time for one rclone.
    QString obscured(const QString& password);

    // A private folder of this rclone, removed with it.
    QString folder() const;

private:
    void waitReady(const std::function<bool()>& cancelled);

    std::shared_ptr<RcloneProcess> process_;
};


