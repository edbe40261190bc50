#pragma once

#include "publish/rclone_session.h"
#include "text/error.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A file as the server lists it.
struct ServerFile {
    qint64 size = 0;
    QString time;
};

// What a folder of the server holds, by path below it: its files, and the
// folders in it that are folders. A link is in neither where the remote is
// defined to leave links out (SFTP).
struct ServerListing {
    QHash<QString, ServerFile> files;
    QSet<QString> folders;

    // The names of its files and folders right in it, none below.
    QSet<QString> namesAtTop() const;
    // What its folder `folder` holds, by path below that one.
    ServerListing within(const QString& folder) const;
};

// A folder below a remote's folder, as a remote of its own.
QString below(const QString& fs, const QString& folder);

// One publication's calls to the server through rclone, each failure told
// in French, naming the server, without a secret in it.
class ServerCalls {
public:
    ServerCalls(const QString& host, int port) : host_(host), port_(port) {}

    // The rclone the calls go to and what stops them; set again when rclone
    // was stopped and another one started.
    void use(RcloneSession& session, const std::function<bool()>& cancelled);

    // `password` as rclone's configuration takes it. No message shows
    // either form from now on.
    QString obscured(const QString& password);

    QJsonObject call(const char* method, const QJsonObject& parameters);
    // A long operation, as a job of rclone's; `polled` with the number of
    // files it transferred so far.
    void run(const char* method, QJsonObject parameters, const std::function<void(int transferred)>& polled = {});

    // The files and folders below the folder `folder` of `fs` (its own
    // folder when empty), or only those right in it, by path below that
    // folder; none when it is not there. A folder of one remote is listed
    // through that remote: it keeps its connections to the server.
    std::optional<ServerListing> list(const QString& fs, bool recurse, const QString& folder = {});
    // The same, with nothing in it when the folder is not there.
    ServerListing listed(const QString& fs, bool recurse, const QString& folder = {});

    const QString& host() const { return host_; }

private:
    Error failure(const RcloneError& error) const;

    const QString host_;
    const int port_;
    RcloneSession* session_ = nullptr;
    std::function<bool()> cancelled_;
    QStringList secrets_;
};
