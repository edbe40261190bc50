#include "publish/publication_run.h"

#include "folder/slideshow_folder.h"
#include "publish/file_batches.h"
#include "publish/publication_errors.h"
#include "publish/publication_plan.h"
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
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHostInfo>
#include <QTemporaryDir>

#include <future>

namespace {

class Publishing {
public:
    Publishing(const PublicationRequest& request, const PublicationHooks& hooks)
        : request_(request), hooks_(hooks), target_(request.target), host_(targetHost(target_)),
          port_(targetPort(target_)), trust_(request, hooks, private_.path())
    {
    }

    PublicationOutcome run();

private:
    SlideshowRecord readSlideshow();
    void logIn();
    void noteFolders(const QList<PublishedFile>& files);
    bool nothingToChange(const std::optional<ServerListing>& seen, const QList<PublishedFile>& files);
    PublicationOutcome change(bool targetThere, const QList<PublishedFile>& files);
    bool replaceClashes(const QStringList& clashes);
    PublicationOutcome declined();
    PublicationPlan planFor(const QList<PublishedFile>& files, const ServerListing& listing,
                            QMap<QString, PublishedDigest>& manifest) const;
    void lock(bool targetThere);
    void lockAndList(bool targetThere);
    void prepareBeside(const QString& name);
    void lookInTarget();
    void lookBeside();
    bool unlisted(const QString& fs, const QString& name);
    void openWaiting(const QString& fs, const QString& name, const ServerListing& held);
    void refuseLinks(const PublicationPlan& plan) const;
    void carryOut(const PublicationPlan& plan);
    void rename(const QList<QPair<QString, QString>>& moves);
    void recordWaiting(const QList<PublishedFile>& send);
    void clearStaging(const QList<PublishedFile>& send);
    void send(const QList<PublishedFile>& files);
    void moveFoldersIntoPlace(const QList<PublishedFile>& files);
    void moveIntoPlace(const QString& from, const QString& to, const QList<PublishedFile>& moved, bool whole = false);
    void placed(const PublishedFile& file);
    void remove(const QStringList& paths);
    void step(int onTheWay = 0);
    void finish(bool cancelled);
    void keepManifest();
    void record(const QStringList& left);
    void recordLeft(const QString& path);
    void releaseLock();
    void removeMadeFolder();
    QStringList leftOnServer(const std::optional<ServerListing>& target);
    Publication publication(const QStringList& left) const;
    QString shown(const QString& path) const;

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

// Renames cost the server little: many go at once.
constexpr int renamesAtOnce = 16;
// Files sent at once, as rclone does by default: more would cost new
// logins to the server rather than save time.
constexpr int transfersAtOnce = 4;
// How long clearing up after a cancel may take: the user is waiting.
constexpr int cleanupMs = 10000;

// Where the files wait, on the server, before they take their names: a
// hidden folder of the target that no page links to.
const QString staging = QStringLiteral(".kelvora-envoi");
// The lock of a publication: in the target, or beside it named after it.
const QString lockName = QStringLiteral(".kelvora-verrou");

bool sameTarget(const Publication& publication, const PublicationTarget& target)
{
    return publication.protocol == protocolName(target.protocol) && publication.server == target.server &&
           publication.port == target.port && publication.user == target.user && publication.folder == target.folder;
}

template <typename Keep>
QList<PublishedFile> filesWhere(const QList<PublishedFile>& files, Keep keep)
{
    QList<PublishedFile> kept;
    std::copy_if(files.begin(), files.end(), std::back_inserter(kept), keep);
    return kept;
}

QStringList pathsOf(const QList<PublishedFile>& files)
{
    QStringList paths;
    for (const PublishedFile& file : files)
        paths.append(file.path);
    return paths;
}

// The modern presentation's photo pages, as the record names those its
// run wrote; the rest of what it names are thumbnails, in their folder.
QStringList photoPagesOf(const SlideshowRecord& record)
{
    QStringList pages;
    for (const QString& path : record.modernFiles.keys())
        if (!path.contains(u'/'))
            pages.append(path);
    return pages;
}

// The folder of publishedFolders() a file of the slideshow is in; empty for
// one right in the slideshow folder.
QString folderOf(const PublishedFile& file)
{
    const qsizetype slash = file.path.indexOf(u'/');
    return slash < 0 ? QString() : file.path.left(slash);
}

// The order in which the files take their names, each step once the one
// before is done: the folders' (images and thumbnails), the shared script
// and style sheet, the pages with the ZIP, the overview that links the
// photo pages, the cover page that links them all. A visitor never follows
// a link to a file not yet there.
enum class Step { folders, assets, pages, overview, cover };

Step placingStep(const PublishedFile& file)
{
    if (!folderOf(file).isEmpty())
        return Step::folders;
    if (file.path == viewerScriptName || file.path == viewerStyleName)
        return Step::assets;
    if (file.path == overviewPageName)
        return Step::overview;
    if (file.path == coverPageName)
        return Step::cover;
    return Step::pages;
}

bool validHost(const QString& host)
{
    return !host.isEmpty() && !host.startsWith(u'-') &&
           std::none_of(host.begin(), host.end(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

// The first of `paths` that is a file; empty when none is.
QString firstFile(const QStringList& paths)
{
    const auto found = std::find_if(paths.begin(), paths.end(), [](const QString& path) { return QFileInfo(path).isFile(); });
    return found == paths.end() ? QString() : *found;
}

PublicationOutcome Publishing::run()
{
    const SlideshowRecord record = readSlideshow();
    // rclone starts while the server's key is checked; a certificate the
    // user trusted must be on its command line, so it waits for that check.
    if (target_.protocol == Protocol::Sftp)
        session_.emplace(QStringList(), request_.environment.agentSocket);
    if (QHostInfo::fromName(host_).addresses().isEmpty())
        throw Error(QStringLiteral("Serveur inconnu: %1.").arg(host_));
    // The local files are read and hashed while the server is reached.
    const std::optional<QStringList> photoPages =
        request_.modern ? std::optional(photoPagesOf(record)) : std::nullopt;
    std::future<QList<PublishedFile>> local = std::async(std::launch::async, slideshowFiles, request_.slideshowFolder,
                                                         request_.zipName, manifest_, photoPages);
    const std::optional<QStringList> trusted = trust_.check(session_ ? session_->folder() : QString());
    if (!trusted)
        return declined();
    options_ = *trusted;
    logIn();
    // What the target holds, links left out: none when it is not there yet.
    const std::optional<ServerListing> seen = calls_.list(fs_, true);
    const QList<PublishedFile> files = local.get();
    noteFolders(files);
    if (nothingToChange(seen, files))
        return outcome_;
    lock(seen.has_value());
    return change(seen.has_value(), files);
}

// The request is sound and the slideshow has its cover page, without which
// nothing is published; what its record says of the last publication to
// this target is this one's start.
SlideshowRecord Publishing::readSlideshow()
{
    outcome_.address = publicationAddress(target_);
    if (!validHost(host_))
        throw Error(QStringLiteral("Nom de serveur invalide: \"%1\".").arg(host_));
    if (!private_.isValid())
        throw unableToCreateFile(private_.path());
    const QString cover = QDir(request_.slideshowFolder).filePath(QStringLiteral("index.html"));
    if (request_.slideshowFolder.isEmpty() || !QFileInfo(cover).isFile())
        throw unableToOpenFile(cover);
    const SlideshowRecord record = readRecord(request_.slideshowFolder);
    if (record.publication) {
        kept_ = record.publication;
        if (sameTarget(*record.publication, target_)) {
            manifest_ = record.publication->files;
            left_ = record.publication->left;
        }
    }
    return record;
}

void Publishing::logIn()
{
    if (!session_)
        session_.emplace(options_, request_.environment.agentSocket);
    calls_.use(*session_, hooks_.cancelled);
    if (!request_.password.isEmpty())
        remote_.obscuredPassword = calls_.obscured(request_.password);
    trust_.applyTo(remote_);
    if (target_.protocol == Protocol::Sftp) {
        remote_.useAgent = !request_.environment.agentSocket.isEmpty();
        remote_.keyFile = firstFile(request_.environment.sshKeyPaths);
    }
    // Only SFTP keeps the times rclone gives the files it sends, which
    // tells a complete file left waiting by a cut publication from one cut short.
    stagingKeepsTimes_ = target_.protocol == Protocol::Sftp;
    fs_ = remoteFs(target_, remote_);
    stagingFs_ = below(remoteFs(target_, remote_, true), staging);
}

// The slideshow's files by path, and the folders they are in besides the
// images' one.
void Publishing::noteFolders(const QList<PublishedFile>& files)
{
    folders_ = {imageFolderName};
    for (const PublishedFile& file : files) {
        local_.insert(file.path, file);
        if (const QString folder = folderOf(file); !folder.isEmpty() && !folders_.contains(folder))
            folders_.append(folder);
    }
}

// A publication that has nothing to change on the server takes no lock:
// the record learns what is Kelvora's there, and that is all.
bool Publishing::nothingToChange(const std::optional<ServerListing>& seen, const QList<PublishedFile>& files)
{
    if (!seen || !left_.isEmpty() || seen->folders.contains(staging) || seen->files.contains(staging))
        return false;
    QMap<QString, PublishedDigest> manifest = manifest_;
    const PublicationPlan plan = planFor(files, *seen, manifest);
    if (!plan.send.isEmpty() || !plan.moves.isEmpty() || !plan.remove.isEmpty() || !plan.clashes.isEmpty())
        return false;
    manifest_ = manifest;
    outcome_.unchanged = plan.unchanged;
    keepManifest();
    return true;
}

// Under the lock: what the server holds is looked at again, and the plan
// carried out; however that ends, the record keeps what was done.
PublicationOutcome Publishing::change(bool targetThere, const QList<PublishedFile>& files)
{
    try {
        if (targetThere)
            lookInTarget();
        else
            lookBeside();
        const PublicationPlan plan = planFor(files, server_, manifest_);
        refuseLinks(plan);
        outcome_.unchanged = plan.unchanged;
        if (!plan.clashes.isEmpty() && !replaceClashes(plan.clashes)) {
            finish(false);
            return declined();
        }
        carryOut(plan);
    } catch (const RcloneCancelled&) {
        finish(true);
        throw;
    } catch (...) {
        finish(false);
        throw;
    }
    finish(false);
    return outcome_;
}

// Files of the slideshow's names that Kelvora did not put on the server
// are replaced only when the user says so.
bool Publishing::replaceClashes(const QStringList& clashes)
{
    QStringList shownClashes = clashes.mid(0, 10);
    if (clashes.size() > shownClashes.size())
        shownClashes.append(QStringLiteral("…"));
    if (!hooks_.agreed(QStringLiteral("Le dossier distant contient déjà %1 fichier(s) du même nom que ceux du diaporama, "
                                      "que Kelvora n'y a pas mis:\n%2\n\nLes remplacer ?")
                           .arg(clashes.size())
                           .arg(shownClashes.join(u'\n'))))
        return false;
    lock_.keepAlive();
    return true;
}

// The user answered "Non": nothing more is done.
PublicationOutcome Publishing::declined()
{
    outcome_.declined = true;
    return outcome_;
}

// What to send, rename and remove, from what `listing` shows; `manifest`
// keeps only what is on the server as the last publication left it: a
// file someone changed or put there since is theirs, and so is one the
// record names without the time the server gave it.
PublicationPlan Publishing::planFor(const QList<PublishedFile>& files, const ServerListing& listing,
                                    QMap<QString, PublishedDigest>& manifest) const
{
    for (auto file = manifest.begin(); file != manifest.end();) {
        const auto listed = listing.files.constFind(file.key());
        const bool ours = listed != listing.files.constEnd() && listed->size == file->size &&
                          !file->serverTime.isEmpty() && listed->time == file->serverTime;
        file = ours ? std::next(file) : manifest.erase(file);
    }
    QList<PublishedFile> published;
    for (auto file = manifest.begin(); file != manifest.end(); ++file)
        published.append({file.key(), file->size, file->sha256, file->localModified});
    QStringList onServer;
    for (auto file = listing.files.keyBegin(); file != listing.files.keyEnd(); ++file)
        if (!file->startsWith(staging + u'/'))
            onServer.append(*file);
    return planPublication(files, published, onServer);
}

// The lock goes where another publication to this target looks for it: in
// the target, or beside a target not there yet, in the folder that will
// hold it. Only then is what is there listed: no other publication changes
// it from now on, nor did one while it was listed.
void Publishing::lockAndList(bool targetThere)
{
    const QString name = folderName(target_.folder);
    if (targetThere || name.isEmpty()) {
        lock_.take(fs_, lockName);
        server_ = calls_.listed(fs_, true);
        lock_.check(server_, outcome_.address, left_);
        waitingFolder_.emplace(staging, shown(staging), left_);
        return;
    }
    prepareBeside(name);
    lockKey_ = QStringLiteral("../");
    lock_.take(parentFs_, lockName + u'-' + name);
    QStringList leftBeside;
    for (const QString& path : std::as_const(left_))
        if (path.startsWith(lockKey_))
            leftBeside.append(path.mid(lockKey_.size()));
    lock_.check(calls_.listed(parentFs_, false), outcome_.address, leftBeside);
}

// Nothing was changed if taking the lock or listing failed, and another
// publication may be under way: the record is left to it.
void Publishing::lock(bool targetThere)
{
    try {
        lockAndList(targetThere);
    } catch (...) {
        releaseLock();
        if (besideMade_)
            removeMadeFolder();
        throw;
    }
}

// A target not there yet gets the whole slideshow by one rename of the
// folder beside it where the files waited: no visitor finds a page before
// every file is there, and no file is renamed on its own. That folder is a
// folder, or not there and made now, before the lock is taken: a server
// that lets no one write there says so at once.
void Publishing::prepareBeside(const QString& name)
{
    besideName_ = staging + u'-' + name;
    PublicationTarget beside = target_;
    beside.folder = parentFolder(target_.folder);
    parentFs_ = remoteFs(beside, remote_);
    beside.folder += besideName_;
    besideFs_ = stagingFs_ = remoteFs(beside, remote_);
    const QString key = QStringLiteral("../") + besideName_;
    const ServerListing around = calls_.listed(parentFs_, false);
    const bool there = around.folders.contains(besideName_);
    const auto link = [&] {
        const ServerListing following = calls_.listed(followingLinks(parentFs_), false);
        return linksAmong(following, around).contains(besideName_) || unlisted(parentFs_, besideName_);
    };
    if (around.files.contains(besideName_) || (!there && link()))
        throw notMadeByKelvora(shown(key), host_);
    waitingFolder_.emplace(key, shown(key), left_);
    if (there)
        return;
    recordLeft(key + u'/');
    calls_.call("operations/mkdir", {{"fs", parentFs_}, {"remote", besideName_}});
    waitingFolder_->made();
    besideMade_ = true;
}

// The target's waiting folder and the slideshow's folders there are
// folders or not there; its links are noted, so that no file of the
// slideshow goes through one.
void Publishing::lookInTarget()
{
    links_ = linksAmong(calls_.listed(followingLinks(fs_), false), server_);
    const auto notAFolderThere = [&](const QString& name) {
        return server_.files.contains(name) || links_.contains(name) ||
               (!server_.folders.contains(name) && unlisted(fs_, name));
    };
    if (notAFolderThere(staging))
        throw notMadeByKelvora(shown(staging), host_);
    for (const QString& folder : std::as_const(folders_)) {
        if (notAFolderThere(folder))
            throw notAFolder(shown(folder), host_);
        if (!server_.folders.contains(folder))
            continue;
        const ServerListing held = calls_.listed(followingLinks(fs_), false, folder);
        for (const QString& link : linksAmong(held, server_.within(folder)))
            links_.insert(folder + u'/' + link);
    }
    if (server_.folders.contains(staging))
        openWaiting(fs_, staging, server_.within(staging));
}

// Whether something no listing shows is at `name` in the folder of `fs`:
// a link the server follows when asked for it by its name, as Apache's
// WebDAV does with a link it leaves out of listings.
bool Publishing::unlisted(const QString& fs, const QString& name)
{
    return calls_.list(fs, false, name).has_value();
}

void Publishing::lookBeside()
{
    if (!besideMade_)
        openWaiting(parentFs_, besideName_, calls_.listed(parentFs_, true, besideName_));
}

// A waiting folder that was there, `name` in the folder of `fs`, holding
// `held`, is this slideshow's, holding only what it sent there, or nothing
// is done. What waits there is listed as it would be in the target.
void Publishing::openWaiting(const QString& fs, const QString& name, const ServerListing& held)
{
    waitingFolder_->open(calls_, fs, name, held);
    // The files would be sent into a link that no listing shows: Apache's
    // WebDAV writes through one, and deletes what it leads to.
    for (const QString& folder : std::as_const(folders_)) {
        const QString waiting = name + u'/' + folder;
        if (!held.folders.contains(folder) && unlisted(fs, waiting))
            throw notAFolder(fs == fs_ ? shown(waiting) : shown("../" + waiting), host_);
    }
    for (auto file = held.files.begin(); file != held.files.end(); ++file)
        server_.files.insert(staging + u'/' + file.key(), file.value());
}

// No file of the slideshow takes the name of a link: it would not replace
// the link, and the link is not Kelvora's to replace.
void Publishing::refuseLinks(const PublicationPlan& plan) const
{
    for (const PublishedFile& file : plan.send)
        if (links_.contains(file.path))
            throw linkInPlaceOfFile(shown(file.path), host_);
    for (const auto& [from, to] : plan.moves)
        if (links_.contains(to))
            throw linkInPlaceOfFile(shown(to), host_);
}

void Publishing::carryOut(const PublicationPlan& plan)
{
    count_ = int(plan.moves.size() + plan.send.size() + plan.remove.size());
    step();
    recordWaiting(plan.send);
    rename(plan.moves);
    clearStaging(plan.send);
    send(plan.send);
    if (!besideFs_.isEmpty()) {
        moveIntoPlace(besideFs_, fs_, plan.send, true);
        if (!plan.send.isEmpty())
            waitingFolder_->gone();
        return;
    }
    moveFoldersIntoPlace(plan.send);
    for (const Step placing : {Step::assets, Step::pages, Step::overview, Step::cover})
        moveIntoPlace(stagingFs_, fs_,
                      filesWhere(plan.send, [&](const PublishedFile& file) { return placingStep(file) == placing; }));
    if (waitingFolder_->sent()) {
        calls_.call("operations/rmdirs", {{"fs", stagingFs_}, {"remote", ""}, {"leaveRoot", false}});
        waitingFolder_->gone();
    }
    remove(plan.remove);
}

// Files already there under another name take their new one, each by a
// rename on the server, in one call per file.
void Publishing::rename(const QList<QPair<QString, QString>>& moves)
{
    for (const auto& [from, to] : moves) {
        calls_.call("operations/movefile", {{"srcFs", fs_}, {"srcRemote", from}, {"dstFs", fs_}, {"dstRemote", to}});
        manifest_.remove(from);
        placed(local_[to]);
        ++outcome_.renamed;
        ++done_;
        step();
    }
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

// What a cut publication left waiting is kept only when it is one of the
// files to send, whole (its size and time are the local file's); the rest
// is removed, so that only this publication's files take their names.
void Publishing::clearStaging(const QList<PublishedFile>& send)
{
    QHash<QString, const PublishedFile*> wanted;
    for (const PublishedFile& file : send)
        wanted.insert(file.path, &file);
    QStringList stale;
    int waiting = 0;
    for (auto file = server_.files.begin(); file != server_.files.end(); ++file) {
        if (!file.key().startsWith(staging + u'/'))
            continue;
        ++waiting;
        const QString path = file.key().mid(staging.size() + 1);
        const PublishedFile* local = wanted.value(path);
        if (!stagingKeepsTimes_ || !local || local->size != file->size || !listable(path))
            stale.append(path);
    }
    if (!stale.isEmpty())
        batches_.remove(stagingFs_, stale);
    waiting_ = stale.size() < waiting;
}

// The files go into the waiting folder, several at a time as rclone does
// it, and only then take their names: a transfer cut short never leaves a
// half-written file under a name a page links to.
void Publishing::send(const QList<PublishedFile>& files)
{
    if (files.isEmpty())
        return;
    batches_.send(request_.slideshowFolder, stagingFs_, pathsOf(files),
                  {{"Transfers", transfersAtOnce},
                   {"Checkers", transfersAtOnce},
                   // Half the transfers on the largest files, half on
                   // the smallest: the pages' round trips are paid
                   // while the photos' bytes go.
                   {"OrderBy", "size,mixed,50"},
                   // With nothing left waiting, nothing there needs a look first.
                   {"NoCheckDest", !waiting_}},
                  [&](int sent) { step(std::min(sent, int(files.size()))); });
}

// The files of each of the slideshow's folders, in the order of
// publishedFolders(). A folder the server does not have comes whole, by one
// rename of the folder its files waited in, under the target's own
// definition: a folder that neither holds nor is held by the target's, so
// that it can take that name in one rename.
void Publishing::moveFoldersIntoPlace(const QList<PublishedFile>& files)
{
    for (const QString& folder : publishedFolders()) {
        const QList<PublishedFile> held =
            filesWhere(files, [&](const PublishedFile& file) { return folderOf(file) == folder; });
        if (server_.folders.contains(folder))
            moveIntoPlace(stagingFs_, fs_, held);
        else
            moveIntoPlace(below(below(fs_, staging), folder), below(fs_, folder), held, true);
    }
}

// Moves from the waiting folder `from` to `to` the files `moved`; or,
// `whole`, the folder with all it holds (only the files `moved`, as it
// holds nothing else), in one rename where `to` is not there.
void Publishing::moveIntoPlace(const QString& from, const QString& to, const QList<PublishedFile>& moved, bool whole)
{
    if (moved.isEmpty())
        return;
    moving_ = moved;
    // Moved whatever the times say; between the two definitions of one
    // remote, by renames on the server.
    const QJsonObject config{{"IgnoreTimes", true},
                             {"ServerSideAcrossConfigs", true},
                             {"Transfers", renamesAtOnce},
                             {"Checkers", renamesAtOnce}};
    if (whole)
        calls_.run("sync/move", {{"srcFs", from}, {"dstFs", to}, {"deleteEmptySrcDirs", true}, {"_config", config}});
    else
        batches_.move(from, to, pathsOf(moved), config);
    for (const PublishedFile& file : moved) {
        placed(file);
        ++outcome_.sent;
        outcome_.bytesSent += file.size;
        ++done_;
    }
    moving_.clear();
    step();
}

// A file of the slideshow took its name on the server: it is Kelvora's there.
void Publishing::placed(const PublishedFile& file)
{
    manifest_.insert(file.path, {file.size, file.sha256, QString(), file.modified});
}

void Publishing::remove(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    batches_.remove(fs_, paths);
    for (const QString& path : paths)
        manifest_.remove(path);
    outcome_.removed += int(paths.size());
    done_ += int(paths.size());
    step();
}

// The bar counts a file once it is in place, or on its way there; it
// reaches its end only when all are in place. The lock is renewed meanwhile.
void Publishing::step(int onTheWay)
{
    lock_.keepAlive();
    if (hooks_.progress)
        hooks_.progress(std::min(done_ + onTheWay, done_ == count_ ? count_ : count_ - 1), count_);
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

// The folder beside the target this publication made, which it will not
// use: removed when it is still empty, as another publication may have
// taken it meanwhile.
void Publishing::removeMadeFolder()
{
    try {
        calls_.call("operations/rmdir", {{"fs", parentFs_}, {"remote", besideName_}});
    } catch (const Error&) {
    }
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

QString Publishing::shown(const QString& path) const
{
    return serverPath(target_.folder, path);
}

} // namespace

PublicationOutcome publishSlideshow(const PublicationRequest& request, const PublicationHooks& hooks)
{
    return Publishing(request, hooks).run();
}
