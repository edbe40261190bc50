#pragma once

// One publication, for publishSlideshow() alone: its sequence in
// publication_run.cpp, the look at the server under the lock in
// publishing_look.cpp, the plan carried out in publishing_moves.cpp, and
// what the slideshow's record keeps in publishing_record.cpp. The server's
// key or certificate is checked by ServerTrust.
#include "publish/file_batches.h"
#include "publish/publication_plan.h"
#include "publish/publication_run.h"
#include "publish/rclone_session.h"
#include "publish/remote_fs.h"
#include "publish/server_calls.h"
#include "publish/server_folders.h"
#include "publish/server_lock.h"
#include "publish/server_trust.h"
#include "publish/target_folders.h"
#include "publish/waiting_folder.h"
#include "record/slideshow_record.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <optional>

// Where the files wait, on the server, before they take their names: a
// hidden folder of the target that no page links to.
inline const QString staging = QStringLiteral(".kelvora-envoi");
// The lock of a publication: in the target, or beside it named after it.
inline const QString lockName = QStringLiteral(".kelvora-verrou");

// Whether the record's publication went to `target`.
bool sameTarget(const Publication& publication, const PublicationTarget& target);
QStringList pathsOf(const QList<PublishedFile>& files);
// The folder of publishedFolders() a file of the slideshow is in; empty for
// one right in the slideshow folder.
QString folderOf(const PublishedFile& file);

class Publishing {
public:
    Publishing(const PublicationRequest& request, const PublicationHooks& hooks)
        : request_(request), hooks_(hooks), target_(request.target), host_(targetHost(target_)),
          port_(targetPort(target_)), trust_(request, hooks, private_.path())
    {
    }

    PublicationOutcome run();

private:
    // The sequence.
    SlideshowRecord readSlideshow();
    void logIn();
    void noteFolders(const QList<PublishedFile>& files);
    bool nothingToChange(const std::optional<ServerListing>& seen, const QList<PublishedFile>& files);
    PublicationOutcome change(bool targetThere, const QList<PublishedFile>& files);
    bool replaceClashes(const QStringList& clashes);
    PublicationOutcome declined();
    PublicationPlan planFor(const QList<PublishedFile>& files, const ServerListing& listing,
                            QMap<QString, PublishedDigest>& manifest) const;

    // The look at the server under the lock.
    void lock(bool targetThere);
    void lockAndList(bool targetThere);
    void prepareBeside(const QString& name);
    void removeMadeFolder();
    void lookInTarget();
    void lookBeside();
    bool unlisted(const QString& fs, const QString& name);
    void openWaiting(const QString& fs, const QString& name, const ServerListing& held);
    void refuseLinks(const PublicationPlan& plan) const;

    // The plan carried out.
    void carryOut(const PublicationPlan& plan);
    void rename(const QList<QPair<QString, QString>>& moves);
    void clearStaging(const QList<PublishedFile>& send);
    void send(const QList<PublishedFile>& files);
    void moveFoldersIntoPlace(const QList<PublishedFile>& files);
    void moveIntoPlace(const QString& from, const QString& to, const QList<PublishedFile>& moved, bool whole = false);
    void placed(const PublishedFile& file);
    void remove(const QStringList& paths);
    void step(int onTheWay = 0);

    // What the record keeps.
    void finish(bool cancelled);
    void releaseLock();
    void recordWaiting(const QList<PublishedFile>& send);
    void recordLeft(const QString& path);
    void keepManifest();
    void record(const QStringList& left);
    QStringList leftOnServer(const std::optional<ServerListing>& target);
    Publication publication(const QStringList& left) const;

    // `path` below the target, as a message names it.
    QString shown(const QString& path) const { return serverPath(target_.folder, path); }

    const PublicationRequest& request_;
    const PublicationHooks& hooks_;
    const PublicationTarget target_;
    const QString host_;
    const int port_;
    QTemporaryDir private_;
    ServerTrust trust_;
    ServerCalls calls_{host_, port_};
    FileBatches batches_{calls_, private_.path()};
    ServerLock lock_{calls_, private_.path()};
    std::optional<RcloneSession> session_;
    // After a cancel, which stops rclone, another one clears up, for a
    // few seconds at most: the user is waiting.
    std::optional<RcloneSession> cleanup_;
    QDeadlineTimer cleanupDeadline_;
    QStringList options_; // rclone's command line
    RemoteLogin remote_;
    QString fs_, stagingFs_;
    // Where the files wait when the target is not there yet: a folder
    // beside it, under the target's own definition, that takes its name
    // once everything is in it. Empty when the target is there.
    QString besideFs_;
    // The folder that holds a target not there yet, and the name there of
    // the one beside it.
    QString parentFs_, besideName_;
    // The slideshow's folders this publication writes in: the images'
    // always, the others when the slideshow has files there.
    QStringList folders_;
    // Where the files wait, once the server was looked at under the lock.
    std::optional<WaitingFolder> waitingFolder_;
    bool besideMade_ = false; // the folder beside the target, made by this publication
    QString lockKey_;         // the lock's folder as the record names it, from the target's folder
    QStringList left_;        // what the record says publications of the slideshow left on the server
    ServerListing server_;        // as listed at the start
    QSet<QString> links_;         // what in the target is a link, by path
    QList<PublishedFile> moving_; // files being moved into place
    bool stagingKeepsTimes_ = false;
    bool waiting_ = false; // files a cut publication left waiting are kept
    std::optional<Publication> kept_;        // what the record held, to keep what this version does not know
    QMap<QString, PublishedDigest> manifest_; // what is ours on the server, as it is now
    QMap<QString, PublishedFile> local_;
    PublicationOutcome outcome_;
    int done_ = 0, count_ = 0;
};
