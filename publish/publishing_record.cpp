#include "publish/publishing.h"

namespace {

// How long clearing up after a cancel may take: the user is waiting.
constexpr int cleanupMs = 10000;

} // namespace

bool sameTarget(const Publication& publication, const PublicationTarget& target)
{
    return publication.protocol == protocolName(target.protocol) && publication.server == target.server &&
           publication.port == target.port && publication.user == target.user && publication.folder == target.folder;
}

// However the publication ended, the record is kept, then the lock
// removed: the next publication reads what this one did.
void Publishing::finish(bool cancelled)
{
    if (cancelled) {
        cleanup_.emplace(options_, request_.environment.agentSocket);
        cleanupDeadline_ = QDeadlineTimer(cleanupMs);
        calls_.use(*cleanup_, [this] { return cleanupDeadline_.hasExpired(); });
    }
    keepManifest();
    releaseLock();
}

// A lock that could not be removed is named in the record: the next
// publication of the slideshow knows it as its own.
void Publishing::releaseLock()
{
    if (!lock_.release())
        recordLeft(lockKey_ + lock_.name());
}

// Before the waiting folder is made or anything goes into it, the record
// says it is this slideshow's, and which files are: however the
// publication ends, the next one knows them.
void Publishing::recordWaiting(const QList<PublishedFile>& send)
{
    if (send.isEmpty() && !waitingFolder_->wasThere())
        return;
    waitingFolder_->sending(pathsOf(send));
    record(leftOnServer(std::nullopt));
}

// What this publication leaves on the server, or is about to make there,
// is named in the record at once, for the next publication of the
// slideshow to know as its own; added to what the record says, which
// another publication of the slideshow may have written since.
void Publishing::recordLeft(const QString& path)
{
    updateRecord(request_.slideshowFolder, [&](SlideshowRecord& record) {
        if (!record.publication || !sameTarget(*record.publication, target_))
            record.publication = publication(left_);
        if (!record.publication->left.contains(path))
            record.publication->left.append(path);
    });
}

// What is ours on the server goes into the record, with the times the
// server now shows for it, so that the next publication knows it; and so
// does what it left there besides.
void Publishing::keepManifest()
{
    const bool sent = waitingFolder_ && waitingFolder_->sent();
    if (done_ == 0 && !sent && kept_ && sameTarget(*kept_, target_) && kept_->files == manifest_)
        return; // nothing changed on the server, nor in what is known of it
    std::optional<ServerListing> server;
    try {
        server = calls_.listed(fs_, true);
        // A move into place that failed part way: the files that left the
        // waiting folder took their names.
        for (const PublishedFile& file : std::as_const(moving_))
            if (!server->files.contains(staging + u'/' + file.path) && server->files.value(file.path).size == file.size)
                placed(file);
        for (auto file = manifest_.begin(); file != manifest_.end(); ++file)
            if (const auto listed = server->files.constFind(file.key());
                listed != server->files.constEnd() && listed->size == file->size)
                file->serverTime = listed->time;
    } catch (...) {
        // The server is out of reach: the files just sent are known by
        // their size alone, which does not make them Kelvora's next time.
        server.reset();
    }
    record(leftOnServer(server));
}

void Publishing::record(const QStringList& left)
{
    updateRecord(request_.slideshowFolder, [&](SlideshowRecord& record) { record.publication = publication(left); });
}

// What the record is to say publications left on the server: what it said,
// but for what this one knows better, the waiting folder as `target` (or,
// beside it, the server now) shows it; none when it is not known.
QStringList Publishing::leftOnServer(const std::optional<ServerListing>& target)
{
    if (!waitingFolder_)
        return left_; // the server was not looked at under the lock: what the record says stands
    QStringList left;
    for (const QString& path : std::as_const(left_))
        if (!waitingFolder_->holds(path) && !path.startsWith(lockKey_ + lockName))
            left.append(path);
    bool known = target.has_value();
    std::optional<ServerListing> now;
    if (!besideFs_.isEmpty()) {
        try {
            if (known && waitingFolder_->mayBeThere())
                now = calls_.list(parentFs_, true, besideName_);
        } catch (...) {
            known = false;
        }
    } else if (target && target->folders.contains(staging)) {
        now = target->within(staging);
    }
    return left + waitingFolder_->left(now, known);
}

Publication Publishing::publication(const QStringList& left) const
{
    return {protocolName(target_.protocol), target_.server, target_.port, target_.user, target_.folder,
            manifest_, kept_ ? kept_->more : QJsonObject(), left};
}
