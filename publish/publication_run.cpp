#include "publish/publication_run.h"

#include "folder/slideshow_folder.h"
#include "publish/publication_errors.h"
#include "publish/publication_plan.h"
#include "publish/rclone_session.h"
#include "publish/remote_fs.h"
#include "publish/server_trust.h"
#include "record/slideshow_record.h"
#include "text/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHostInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <future>

namespace {

// A file as the server lists it.
struct ServerFile {
    qint64 size = 0;
    QString time;
};

class Publishing {
public:
    Publishing(const PublicationRequest& request, const PublicationHooks& hooks)
        : request_(request), hooks_(hooks), target_(request.target), host_(targetHost(target_)),
          port_(targetPort(target_)), trust_(request, hooks, private_.path())
    {
    }

    PublicationOutcome run();

private:
    RemoteLogin login(RcloneSession& session);
    QHash<QString, ServerFile> listServer(const QString& fs, bool* there = nullptr);
    void stageBeside(QHash<QString, ServerFile>& server);
    void carryOut(const PublicationPlan& plan);
    void rename(const QList<QPair<QString, QString>>& moves);
    void clearStaging(const QList<PublishedFile>& send);
    void send(const QList<PublishedFile>& files);
    void moveImagesIntoPlace(const QList<PublishedFile>& images);
    void moveIntoPlace(const QString& from, const QString& to, const QStringList& rules,
                       const QList<PublishedFile>& moved);
    void remove(const QStringList& paths);
    QString listFile(const QStringList& paths);
    void runBulk(const char* method, QJsonObject parameters, const QStringList& paths);
    void step(int onTheWay = 0);
    void keepManifest();
    QJsonObject call(const char* method, const QJsonObject& parameters);
    bool ask(const QString& text) const;
    QStringList secrets() const { return {request_.password, obscured_}; }

    const PublicationRequest& request_;
    const PublicationHooks& hooks_;
    const PublicationTarget target_;
    const QString host_;
    const int port_;
    QTemporaryDir private_;
    ServerTrust trust_;
    std::optional<RcloneSession> session_;
    RemoteLogin remote_;
    QString obscured_, fs_, stagingFs_;
    // Where the files wait when the target is not there yet: a folder
    // beside it, under the target's own definition, that takes its name
    // once everything is in it. Empty when the target is there.
    QString besideFs_;
    // The waiting images under the target's own definition: a folder that
    // neither holds nor is held by the target's image folder, so that it
    // can take that folder's name in one rename.
    QString stagingImages_;
    QHash<QString, ServerFile> server_;       // as listed at the start
    QList<PublishedFile> moving_;             // files being moved into place
    bool stagingKeepsTimes_ = false;
    bool waiting_ = false; // files a cut publication left waiting are kept
    std::optional<Publication> kept_;        // what the record held, to keep what this version does not know
    QMap<QString, PublishedDigest> manifest_; // what is ours on the server, as it is now
    QMap<QString, PublishedFile> local_;
    PublicationOutcome outcome_;
    int done_ = 0, count_ = 0, lists_ = 0;
};

// Renames cost the server little: many go at once.
constexpr int renamesAtOnce = 16;
// Files sent at once, as rclone does by default: more would cost new
// logins to the server rather than save time.
constexpr int transfersAtOnce = 4;

// Where the files wait, on the server, before they take their names: a
// hidden folder of the target that no page links to.
const QString staging = QStringLiteral(".kelvora-envoi");


bool sameTarget(const Publication& publication, const PublicationTarget& target)
{
    return publication.protocol == protocolName(target.protocol) && publication.server == target.server &&
           publication.port == target.port && publication.user == target.user && publication.folder == target.folder;
}

// A folder below a remote's folder, as a remote of its own.
QString below(const QString& fs, const QString& folder)
{
    return fs + (fs.endsWith(u':') || fs.endsWith(u'/') ? QString() : QStringLiteral("/")) + folder;
}

template <typename Keep>
QList<PublishedFile> filesWhere(const QList<PublishedFile>& files, Keep keep)
{
    QList<PublishedFile> kept;
    std::copy_if(files.begin(), files.end(), std::back_inserter(kept), keep);
    return kept;
}

// The folder beside `folder` where a publication into it waits while it is
// not there: in its parent, hidden, named after it. Empty for the login's
// own folder, which is always there.
QString besideFolder(const QString& folder)
{
    QString path = folder;
    while (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return {};
    return path.left(slash + 1) + staging + u'-' + name;
}

bool validHost(const QString& host)
{
    return !host.isEmpty() && !host.startsWith(u'-') &&
           std::none_of(host.begin(), host.end(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

// The user's own SSH key, for a login without password or agent.
QString userKeyFile()
{
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
        const QString path = QDir::homePath() + QStringLiteral("/.ssh/") + QLatin1String(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

PublicationOutcome Publishing::run()
{
    outcome_.address = publicationAddress(target_);
    if (!validHost(host_))
        throw Error(QStringLiteral("Nom de serveur invalide: \"%1\".").arg(host_));
    if (!private_.isValid())
        throw unableToCreateFile(private_.path());
    // Nothing is published before the slideshow has its cover page.
    const QString cover = QDir(request_.slideshowFolder).filePath(QStringLiteral("index.html"));
    if (request_.slideshowFolder.isEmpty() || !QFileInfo(cover).isFile())
        throw unableToOpenFile(cover);
    const SlideshowRecord record = readRecord(request_.slideshowFolder);
    if (record.publication) {
        kept_ = record.publication;
        if (sameTarget(*record.publication, target_))
            manifest_ = record.publication->files;
    }
    // rclone starts while the server's key is checked; a certificate the
    // user trusted must be on its command line, so it waits for that check.
    if (target_.protocol == Protocol::Sftp)
        session_.emplace();
    if (QHostInfo::fromName(host_).addresses().isEmpty())
        throw Error(QStringLiteral("Serveur inconnu: %1.").arg(host_));
    // The local files are read and hashed while the server is reached.
    std::future<QList<PublishedFile>> local =
        std::async(std::launch::async, slideshowFiles, request_.slideshowFolder, request_.zipName, manifest_);
    const QStringList options = trust_.check(session_ ? session_->folder() : QString());
    if (trust_.declined()) {
        outcome_.declined = true;
        return outcome_;
    }
    if (!session_)
        session_.emplace(options);
    remote_ = login(*session_);
    fs_ = remoteFs(target_, remote_);
    stagingImages_ = below(below(fs_, staging), imageFolderName);

    QHash<QString, ServerFile> server;
    bool targetThere = true;
    try {
        server = listServer(fs_, &targetThere);
    } catch (const Error&) {
        if (!trust_.recheckAfterFailure())
            throw;
        if (trust_.declined()) {
            outcome_.declined = true;
            return outcome_;
        }
        server = listServer(fs_, &targetThere);
    }
    if (!targetThere)
        stageBeside(server);
    server_ = server;
    // Only what is on the server as the last publication left it is ours:
    // a file someone changed or put there since is theirs.
    for (auto file = manifest_.begin(); file != manifest_.end();) {
        const auto listed = server.constFind(file.key());
        const bool ours = listed != server.constEnd() && listed->size == file->size &&
                          (file->serverTime.isEmpty() || listed->time == file->serverTime);
        file = ours ? std::next(file) : manifest_.erase(file);
    }
    const QList<PublishedFile> files = local.get();
    for (const PublishedFile& file : files)
        local_.insert(file.path, file);
    QList<PublishedFile> published;
    for (auto file = manifest_.begin(); file != manifest_.end(); ++file)
        published.append({file.key(), file->size, file->sha256, file->localModified});
    QStringList onServer;
    for (auto file = server.begin(); file != server.end(); ++file)
        if (!file.key().startsWith(staging + u'/'))
            onServer.append(file.key());
    const PublicationPlan plan = planPublication(files, published, onServer);
    outcome_.unchanged = plan.unchanged;
    if (!plan.clashes.isEmpty()) {
        QStringList shown = plan.clashes.mid(0, 10);
        if (plan.clashes.size() > shown.size())
            shown.append(QStringLiteral("…"));
        if (!ask(QStringLiteral("Le dossier distant contient déjà %1 fichier(s) du même nom que ceux du diaporama, que "
                                "Kelvora n'y a pas mis:\n%2\n\nLes remplacer ?")
                     .arg(plan.clashes.size())
                     .arg(shown.join(u'\n')))) {
            outcome_.declined = true;
            return outcome_;
        }
    }
    try {
        carryOut(plan);
    } catch (...) {
        keepManifest();
        throw;
    }
    keepManifest();
    return outcome_;
}

RemoteLogin Publishing::login(RcloneSession& session)
{
    RemoteLogin remote;
    if (!request_.password.isEmpty()) {
        try {
            obscured_ = remote.obscuredPassword = session.obscured(request_.password);
        } catch (const RcloneError& error) {
            throw Error(QStringLiteral("Publication sur le serveur %1 impossible: %2").arg(host_, error.message()));
        }
    }
    trust_.applyTo(remote);
    if (target_.protocol == Protocol::Sftp) {
        remote.useAgent = qEnvironmentVariableIsSet("SSH_AUTH_SOCK");
        remote.keyFile = userKeyFile();
    }
    // Only SFTP keeps the times rclone gives the files it sends, which
    // tells a complete file left waiting by a cut publication from one cut short.
    stagingKeepsTimes_ = target_.protocol == Protocol::Sftp;
    stagingFs_ = below(remoteFs(target_, remote, true), staging);
    return remote;
}

QJsonObject Publishing::call(const char* method, const QJsonObject& parameters)
{
    try {
        return session_->call(QString::fromLatin1(method), parameters, hooks_.cancelled);
    } catch (const RcloneError& error) {
        throw publicationError(error, host_, port_, secrets());
    }
}

// The files below `fs`; none, with `there` false, when it is not there.
QHash<QString, ServerFile> Publishing::listServer(const QString& fs, bool* there)
{
    QJsonObject answer;
    try {
        answer = session_->call(QStringLiteral("operations/list"),
                                {{"fs", fs}, {"remote", ""}, {"opt", QJsonObject{{"recurse", true}, {"noMimeType", true}}}},
                                hooks_.cancelled);
    } catch (const RcloneError& error) {
        if (error.status() == 404 || error.message().contains(QLatin1String("directory not found"))) {
            if (there)
                *there = false;
            return {};
        }
        throw publicationError(error, host_, port_, secrets());
    }
    QHash<QString, ServerFile> files;
    for (const QJsonValue& entry : answer.value("list").toArray()) {
        const QJsonObject item = entry.toObject();
        if (!item.value("IsDir").toBool())
            files.insert(item.value("Path").toString(),
                         {qint64(item.value("Size").toDouble()), item.value("ModTime").toString()});
    }
    return files;
}

// A target that is not there yet gets the whole slideshow by one rename of
// the folder beside it where the files waited: no visitor finds a page
// before every file is there, and no file is renamed on its own. What a
// cut publication left waiting there is listed as waiting.
void Publishing::stageBeside(QHash<QString, ServerFile>& server)
{
    PublicationTarget beside = target_;
    beside.folder = besideFolder(target_.folder);
    if (beside.folder.isEmpty())
        return;
    besideFs_ = stagingFs_ = remoteFs(beside, remote_);
    const QHash<QString, ServerFile> waiting = listServer(besideFs_);
    for (auto file = waiting.begin(); file != waiting.end(); ++file)
        server.insert(staging + u'/' + file.key(), file.value());
}

void Publishing::carryOut(const PublicationPlan& plan)
{
    count_ = int(plan.moves.size() + plan.send.size() + plan.remove.size());
    step();
    rename(plan.moves);
    clearStaging(plan.send);
    send(plan.send);
    if (!besideFs_.isEmpty()) {
        moveIntoPlace(besideFs_, fs_, {}, plan.send);
        return;
    }
    // Images, then the pages that show them and the ZIP, then the cover
    // page that links the pages: a visitor never follows a link to a file
    // not yet there.
    const auto image = [](const PublishedFile& file) { return file.path.startsWith(imageFolderName + u'/'); };
    const auto cover = [](const PublishedFile& file) { return file.path == u"index.html"; };
    moveImagesIntoPlace(filesWhere(plan.send, image));
    moveIntoPlace(stagingFs_, fs_, {"- /index.html", "+ **"},
                  filesWhere(plan.send, [&](const PublishedFile& file) { return !image(file) && !cover(file); }));
    moveIntoPlace(stagingFs_, fs_, {"+ /index.html", "- **"}, filesWhere(plan.send, cover));
    if (!plan.send.isEmpty())
        call("operations/rmdirs", {{"fs", stagingFs_}, {"remote", ""}, {"leaveRoot", false}});
    remove(plan.remove);
}

// Files already there under another name take their new one, each by a
// rename on the server, in one call per file.
void Publishing::rename(const QList<QPair<QString, QString>>& moves)
{
    for (const auto& [from, to] : moves) {
        call("operations/movefile", {{"srcFs", fs_}, {"srcRemote", from}, {"dstFs", fs_}, {"dstRemote", to}});
        manifest_.remove(from);
        const PublishedFile& file = local_[to];
        manifest_.insert(to, {file.size, file.sha256, QString(), file.modified});
        ++outcome_.renamed;
        ++done_;
        step();
    }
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
    for (auto file = server_.begin(); file != server_.end(); ++file) {
        if (!file.key().startsWith(staging + u'/'))
            continue;
        const QString path = file.key().mid(staging.size() + 1);
        const PublishedFile* local = wanted.value(path);
        if (!stagingKeepsTimes_ || !local || local->size != file->size)
            stale.append(path);
    }
    if (!stale.isEmpty())
        runBulk("operations/delete", {{"fs", stagingFs_}}, stale);
    waiting_ = stale.size() < std::count_if(server_.keyBegin(), server_.keyEnd(), [](const QString& path) {
                   return path.startsWith(staging + u'/');
               });
}

// The files go into the waiting folder, several at a time as rclone does
// it, and only then take their names: a transfer cut short never leaves a
// half-written file under a name a page links to.
void Publishing::send(const QList<PublishedFile>& files)
{
    if (files.isEmpty())
        return;
    QStringList paths;
    for (const PublishedFile& file : files)
        paths.append(file.path);
    try {
        session_->run(QStringLiteral("sync/copy"),
                      {{"srcFs", request_.slideshowFolder},
                       {"dstFs", stagingFs_},
                       {"_config",
                        QJsonObject{{"Transfers", transfersAtOnce},
                                    {"Checkers", transfersAtOnce},
                                    // Half the transfers on the largest files, half on
                                    // the smallest: the pages' round trips are paid
                                    // while the photos' bytes go.
                                    {"OrderBy", "size,mixed,50"},
                                    // With nothing left waiting, nothing there needs a look first.
                                    {"NoCheckDest", !waiting_}}},
                       {"_filter", QJsonObject{{"FilesFromRaw", QJsonArray{listFile(paths)}}}}},
                      hooks_.cancelled, [&](int transferred) { step(std::min(transferred, int(files.size()))); });
    } catch (const RcloneError& error) {
        throw publicationError(error, host_, port_, secrets());
    }
}

// A server without the image folder gets it whole, by one rename of the
// folder the images waited in, where the protocol has one.
void Publishing::moveImagesIntoPlace(const QList<PublishedFile>& images)
{
    const bool folderThere = std::any_of(server_.keyBegin(), server_.keyEnd(), [](const QString& path) {
        return path.startsWith(imageFolderName + u'/');
    });
    if (folderThere)
        moveIntoPlace(stagingFs_, fs_, {"+ /" + imageFolderName + "/**", "- **"}, images);
    else
        moveIntoPlace(stagingImages_, below(fs_, imageFolderName), {}, images);
}

// Moves from the waiting folder `from` to `to` the files the filter `rules`
// select, which are `moved`; without rules, the whole folder, in one
// rename where `to` is not there.
void Publishing::moveIntoPlace(const QString& from, const QString& to, const QStringList& rules,
                               const QList<PublishedFile>& moved)
{
    if (moved.isEmpty())
        return;
    moving_ = moved;
    QJsonObject parameters{{"srcFs", from},
                           {"dstFs", to},
                           {"deleteEmptySrcDirs", true},
                           // Moved whatever the times say; between the two
                           // definitions of one remote, by renames on the server.
                           {"_config", QJsonObject{{"IgnoreTimes", true},
                                                   {"ServerSideAcrossConfigs", true},
                                                   {"Transfers", renamesAtOnce},
                                                   {"Checkers", renamesAtOnce}}}};
    if (!rules.isEmpty())
        parameters.insert("_filter", QJsonObject{{"FilterRule", QJsonArray::fromStringList(rules)}});
    try {
        session_->run(QStringLiteral("sync/move"), parameters, hooks_.cancelled, {});
    } catch (const RcloneError& error) {
        throw publicationError(error, host_, port_, secrets());
    }
    for (const PublishedFile& file : moved) {
        manifest_.insert(file.path, {file.size, file.sha256, QString(), file.modified});
        ++outcome_.sent;
        outcome_.bytesSent += file.size;
        ++done_;
    }
    moving_.clear();
    step();
}

void Publishing::remove(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    runBulk("operations/delete", {{"fs", fs_}}, paths);
    for (const QString& path : paths)
        manifest_.remove(path);
    outcome_.removed += int(paths.size());
    done_ += int(paths.size());
    step();
}

// The paths, one a line, in a file rclone reads as the only files to act on.
QString Publishing::listFile(const QStringList& paths)
{
    const QString path = private_.filePath(QStringLiteral("files-%1.txt").arg(++lists_));
    replaceFile(path, (paths.join(u'\n') + u'\n').toUtf8());
    return path;
}

void Publishing::runBulk(const char* method, QJsonObject parameters, const QStringList& paths)
{
    parameters.insert("_filter", QJsonObject{{"FilesFromRaw", QJsonArray{listFile(paths)}}});
    try {
        session_->run(QString::fromLatin1(method), parameters, hooks_.cancelled, {});
    } catch (const RcloneError& error) {
        throw publicationError(error, host_, port_, secrets());
    }
}

// The bar counts a file once it is in place, or on its way there; it
// reaches its end only when all are in place.
void Publishing::step(int onTheWay)
{
    if (hooks_.progress)
        hooks_.progress(std::min(done_ + onTheWay, done_ == count_ ? count_ : count_ - 1), count_);
}

// What is ours on the server goes into the record, with the times the
// server now shows for it, so that the next publication knows it.
void Publishing::keepManifest()
{
    if (done_ == 0 && kept_ && sameTarget(*kept_, target_) && kept_->files == manifest_)
        return; // nothing changed on the server, nor in what is known of it
    try {
        const QHash<QString, ServerFile> server = listServer(fs_);
        // A move into place that failed part way: the files that left the
        // waiting folder took their names.
        for (const PublishedFile& file : std::as_const(moving_))
            if (!server.contains(staging + u'/' + file.path) && server.value(file.path).size == file.size)
                manifest_.insert(file.path, {file.size, file.sha256, QString(), file.modified});
        for (auto file = manifest_.begin(); file != manifest_.end(); ++file)
            if (const auto listed = server.constFind(file.key()); listed != server.constEnd() && listed->size == file->size)
                file->serverTime = listed->time;
    } catch (...) {
        // The server is out of reach: the files just sent are known by size alone.
    }
    Publication publication{protocolName(target_.protocol), target_.server, target_.port, target_.user, target_.folder,
                            manifest_, kept_ ? kept_->more : QJsonObject()};
    updateRecord(request_.slideshowFolder, [&](SlideshowRecord& record) { record.publication = publication; });
}

bool Publishing::ask(const QString& text) const
{
    return hooks_.ask && hooks_.ask(text);
}

} // namespace

PublicationOutcome publishSlideshow(const PublicationRequest& request, const PublicationHooks& hooks)
{
    return Publishing(request, hooks).run();
}
