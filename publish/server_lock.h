#pragma once

#include "publish/server_calls.h"

#include <QString>
#include <QStringList>

#include <chrono>

// A publication's hold on its folder of the server while it runs, so that
// two publications there at once (two windows, two computers) never clear
// or move each other's files: a file of a name no other publication picks,
// saying who holds it (computer, user, process, since when). rclone cannot
// create a file only where none is, so each publication writes its own and
// only then looks for others: of two that start together, at least one
// finds the other's. One that finds another's that was renewed within the
// hour removes its own and stops; an older one is taken for the leftover
// of a publication that could not end, and left alone.
class ServerLock {
public:
    // How long a lock holds without being renewed, and how often it is.
    static constexpr std::chrono::minutes staleAfter{60};
    static constexpr std::chrono::minutes renewEvery{10};

    // `scratchFolder`: a private folder, for the lock's local copy.
    ServerLock(ServerCalls& calls, const QString& scratchFolder) : calls_(calls), scratch_(scratchFolder) {}

    // Writes the lock in the folder `fs`, named "{prefix}.{32 hex digits}".
    void take(const QString& fs, const QString& prefix);
    // With what that folder holds, listed after take(): removes the locks
    // `left` names (this slideshow's, left by publications that ended
    // without removing them), and throws Error "Une autre publication est
    // en cours vers {address}." when another live lock is there, once its
    // own is removed.
    void check(const ServerListing& folder, const QString& address, const QStringList& left);
    // Renews the lock when it is due: a new one written, then the old one
    // removed. After a wait so long that the lock went stale (a question
    // left open), it is checked again as it was first.
    void keepAlive();
    // Removes the lock, if it was taken; false when it could not be.
    bool release();

    // The lock's name in its folder, once taken.
    const QString& name() const { return name_; }
    bool held() const { return !name_.isEmpty(); }

private:
    void write();
    bool isLockName(const QString& name) const;

    ServerCalls& calls_;
    const QString scratch_;
    QString fs_, prefix_, name_, address_;
    std::chrono::steady_clock::time_point written_;
};
