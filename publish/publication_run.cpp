#include "publish/publication_run.h"

#include "publish/host_key.h"
#include "publish/publication_errors.h"
#include "publish/publication_plan.h"
#include "publish/rclone_session.h"
#include "publish/remote_fs.h"
#include "publish/server_certificate.h"
#include "record/slideshow_record.h"
#include "text/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>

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
          port_(targetPort(target_))
    {
    }

    PublicationOutcome run();

private:
    QStringList trustServer();
    void trustHostKey();
    QStringList trustCertificate();
    RemoteLogin login(RcloneSession& session);
    QHash<QString, ServerFile> listServer();
    void carryOut(const PublicationPlan& plan);
    void send(const PublishedFile& file);
    void step();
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
    std::optional<RcloneSession> session_;
    QString obscured_, fs_;
    std::optional<Publication> kept_;        // what the record held, to keep what this version does not know
    QMap<QString, PublishedDigest> manifest_; // what is ours on the server, as it is now
    QMap<QString, PublishedFile> local_;
    PublicationOutcome outcome_;
    int done_ = 0, count_ = 0;
};

bool sameTarget(const Publication& publication, const PublicationTarget& target)
{
    return publication.protocol == protocolName(target.protocol) && publication.server == target.server &&
           publication.port == target.port && publication.user == target.user && publication.folder == target.folder;
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

// A name on the server that no visitor follows and no publication takes
// for one of the slideshow's files.
QString temporaryName(const QString& path)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QStringLiteral(".kelvora-");
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return parentOf(path) + name;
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
    const SlideshowRecord record = readRecord(request_.slideshowFolder);
    if (record.publication) {
        kept_ = record.publication;
        if (sameTarget(*record.publication, target_))
            manifest_ = record.publication->files;
    }
    const QStringList options = trustServer();
    if (outcome_.declined)
        return outcome_;
    try {
        session_.emplace(options);
    } catch (const RcloneError& error) {
        throw Error(QStringLiteral("Publication sur le serveur %1 impossible: %2").arg(host_, error.message()));
    }
    const RemoteLogin remote = login(*session_);
    fs_ = remoteFs(target_, remote);

    const QHash<QString, ServerFile> server = listServer();
    // Only what is on the server as the last publication left it is ours:
    // a file someone changed or put there since is theirs.
    for (auto file = manifest_.begin(); file != manifest_.end();) {
        const auto listed = server.constFind(file.key());
        const bool ours = listed != server.constEnd() && listed->size == file->size &&
                          (file->serverTime.isEmpty() || listed->time == file->serverTime);
        file = ours ? std::next(file) : manifest_.erase(file);
    }
    const QList<PublishedFile> files = slideshowFiles(request_.slideshowFolder, request_.zipName, manifest_);
    for (const PublishedFile& file : files)
        local_.insert(file.path, file);
    QList<PublishedFile> published;
    for (auto file = manifest_.begin(); file != manifest_.end(); ++file)
        published.append({file.key(), file->size, file->sha256, file->localModified});
    const PublicationPlan plan = planPublication(files, published, server.keys());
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

QStringList Publishing::trustServer()
{
    if (target_.protocol == Protocol::Sftp) {
        trustHostKey();
        return {};
    }
    if (target_.protocol == Protocol::Ftp)
        return {};
    return trustCertificate();
}

void Publishing::trustHostKey()
{
    const QList<HostKey> keys = scanHostKeys(host_, port_, hooks_.cancelled);
    if (hooks_.cancelled && hooks_.cancelled())
        throw RcloneCancelled{};
    if (keys.isEmpty())
        throw Error(QStringLiteral("Le serveur %1 ne répond pas sur le port %2.").arg(host_).arg(port_));
    QList<HostKey> trusted;
    switch (checkHostKeys(keys, request_.knownHostsPath, host_, port_)) {
    case HostKeyStatus::Changed:
        throw Error(QStringLiteral("La clé du serveur %1 a changé: publication refusée.").arg(host_));
    case HostKeyStatus::Known:
        // The other keys came from the server that showed the known one.
        trusted = keys;
        break;
    case HostKeyStatus::Unknown: {
        const HostKey key = negotiatedKey(keys);
        if (!ask(QStringLiteral("Le serveur %1 (port %2) n'est pas encore connu.\nEmpreinte de sa clé: %3\n\nLui faire "
                                "confiance et publier ?")
                     .arg(host_)
                     .arg(port_)
                     .arg(key.fingerprint()))) {
            outcome_.declined = true;
            return;
        }
        recordHostKey(key, request_.knownHostsPath, host_, port_);
        trusted = {key};
        break;
    }
    }
    QByteArray lines;
    for (const HostKey& key : trusted)
        lines += (knownHostsName(host_, port_) + u' ' + key.type + u' ' + key.key + u'\n').toUtf8();
    replaceFile(private_.filePath("known_hosts"), lines);
}

QStringList Publishing::trustCertificate()
{
    const std::optional<ServerCertificate> certificate = probeCertificate(target_, hooks_.cancelled);
    if (hooks_.cancelled && hooks_.cancelled())
        throw RcloneCancelled{};
    if (!certificate)
        throw Error(QStringLiteral("Le serveur %1 ne répond pas sur le port %2.").arg(host_).arg(port_));
    if (certificate->trustedBySystem)
        return {};
    const QString known = trustedFingerprint(request_.trustedCertificatesPath, host_, port_);
    if (!known.isEmpty() && known != certificate->fingerprint)
        throw Error(QStringLiteral("Le certificat du serveur %1 a changé: publication refusée.").arg(host_));
    if (known.isEmpty()) {
        if (!ask(QStringLiteral("Le certificat du serveur %1 (port %2) n'est pas reconnu par le système.\nEmpreinte "
                                "SHA256: %3\n\nLui faire confiance et publier ?")
                     .arg(host_)
                     .arg(port_)
                     .arg(certificate->fingerprint))) {
            outcome_.declined = true;
            return {};
        }
        trustFingerprint(request_.trustedCertificatesPath, host_, port_, certificate->fingerprint);
    }
    // rclone then takes that very certificate, and no other, as the
    // authority for this server.
    const QString path = private_.filePath("certificate.pem");
    replaceFile(path, certificate->pem);
    return {QStringLiteral("--ca-cert"), path};
}

RemoteLogin Publishing::login(RcloneSession& session)
{
    RemoteLogin remote;
    if (!request_.password.isEmpty())
        obscured_ = remote.obscuredPassword = session.obscured(request_.password);
    if (target_.protocol == Protocol::Sftp) {
        remote.knownHostsFile = private_.filePath("known_hosts");
        remote.useAgent = qEnvironmentVariableIsSet("SSH_AUTH_SOCK");
        remote.keyFile = userKeyFile();
    }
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

QHash<QString, ServerFile> Publishing::listServer()
{
    QJsonObject answer;
    try {
        answer = session_->call(QStringLiteral("operations/list"),
                                {{"fs", fs_}, {"remote", ""}, {"opt", QJsonObject{{"recurse", true}, {"noMimeType", true}}}},
                                hooks_.cancelled);
    } catch (const RcloneError& error) {
        if (error.status() == 404 || error.message().contains(QLatin1String("directory not found")))
            return {}; // a first publication creates the folder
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

void Publishing::carryOut(const PublicationPlan& plan)
{
    count_ = int(plan.moves.size() + plan.send.size() + plan.remove.size());
    step();
    for (const auto& [from, to] : plan.moves) {
        call("operations/movefile", {{"srcFs", fs_}, {"srcRemote", from}, {"dstFs", fs_}, {"dstRemote", to}});
        manifest_.remove(from);
        const PublishedFile& file = local_[to];
        manifest_.insert(to, {file.size, file.sha256, QString(), file.modified});
        ++outcome_.renamed;
        ++done_;
        step();
    }
    for (const PublishedFile& file : plan.send) {
        send(file);
        ++outcome_.sent;
        ++done_;
        step();
    }
    for (const QString& path : plan.remove) {
        call("operations/deletefile", {{"fs", fs_}, {"remote", path}});
        manifest_.remove(path);
        ++outcome_.removed;
        ++done_;
        step();
    }
}

// The file goes under a temporary name, then takes its own: a visitor, or
// a transfer cut short, never leaves a half-written file under that name.
void Publishing::send(const PublishedFile& file)
{
    const QString temporary = temporaryName(file.path);
    try {
        call("operations/copyfile", {{"srcFs", request_.slideshowFolder},
                                     {"srcRemote", file.path},
                                     {"dstFs", fs_},
                                     {"dstRemote", temporary}});
        call("operations/movefile", {{"srcFs", fs_}, {"srcRemote", temporary}, {"dstFs", fs_}, {"dstRemote", file.path}});
    } catch (const Error&) {
        try {
            session_->call(QStringLiteral("operations/deletefile"), {{"fs", fs_}, {"remote", temporary}});
        } catch (const RcloneError&) {
            // The connection is gone: what is left carries a name no page links to.
        }
        throw;
    }
    manifest_.insert(file.path, {file.size, file.sha256, QString(), file.modified});
}

void Publishing::step()
{
    if (hooks_.progress)
        hooks_.progress(done_, count_);
}

// What is ours on the server goes into the record, with the times the
// server now shows for it, so that the next publication knows it.
void Publishing::keepManifest()
{
    try {
        const QHash<QString, ServerFile> server = listServer();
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
