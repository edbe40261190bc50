#include "publish/server_trust.h"

#include "publish/host_key.h"
#include "publish/rclone_session.h"
#include "publish/server_certificate.h"
#include "text/atomic_file.h"
#include "text/error.h"

#include <QCryptographicHash>
#include <QDir>

namespace {

Error changedKey(const QString& host)
{
    return Error(QStringLiteral("La clé du serveur %1 a changé: publication refusée.").arg(host));
}

Error noAnswer(const QString& host, int port)
{
    return Error(QStringLiteral("Le serveur %1 ne répond pas sur le port %2.").arg(host).arg(port));
}

} // namespace

ServerTrust::ServerTrust(const PublicationRequest& request, const PublicationHooks& hooks, const QString& privateFolder)
    : request_(request), hooks_(hooks), privateFolder_(privateFolder), host_(targetHost(request.target)),
      port_(targetPort(request.target))
{
}

std::optional<QStringList> ServerTrust::check(const QString& rcloneFolder)
{
    switch (request_.target.protocol) {
    case Protocol::Sftp:
        return trustHostKey(rcloneFolder) ? std::optional(QStringList()) : std::nullopt;
    case Protocol::Ftp:
        return QStringList();
    case Protocol::Ftps:
    case Protocol::WebDav:
        break;
    }
    return trustCertificate();
}

void ServerTrust::applyTo(RemoteLogin& remote) const
{
    remote.knownHostsFile = knownHostsFile_;
}

// A server known_hosts lists any key for is known: rclone accepts those
// keys and no other, and there is nothing to ask. Only a server it lists no
// key for is asked about, by the key rclone will be shown, which rclone is
// then held to: a scan may reach another server than rclone does. False
// when the user did not trust it.
bool ServerTrust::trustHostKey(const QString& rcloneFolder)
{
    const QString& knownHosts = request_.environment.knownHostsPath;
    const KnownHostNames names = sshKnownHostNames(host_, port_);
    if (const std::optional<QList<HostKey>> known = knownHostKeys(knownHosts, names.names)) {
        if (known->isEmpty())
            throw changedKey(host_); // every key it had is revoked
        pinHostKeys(*known, rcloneFolder);
        return true;
    }
    const QList<HostKey> keys = scanHostKeys(host_, port_, hooks_.cancelled);
    checkAnswered(!keys.isEmpty());
    const HostKey key = negotiatedKey(keys);
    if (checkHostKeys({key}, knownHosts, names.names) == HostKeyStatus::Changed)
        throw changedKey(host_); // a revoked key
    if (!hooks_.agreed(QStringLiteral("Le serveur %1 (port %2) n'est pas encore connu.\nEmpreinte de sa clé: %3\n\n"
                                      "Lui faire confiance et publier ?")
                           .arg(host_)
                           .arg(port_)
                           .arg(key.fingerprint())))
        return false;
    recordHostKey(key, knownHosts, names);
    pinHostKeys({key}, rcloneFolder);
    return true;
}

// The keys rclone accepts, under the server's name as rclone looks it up:
// a file of that rclone's own folder, named after what it holds, so that
// rclone may keep its connections from one publication to the next as long
// as the keys stay the same, and never keeps a check made with others.
void ServerTrust::pinHostKeys(const QList<HostKey>& keys, const QString& rcloneFolder)
{
    QByteArray lines;
    for (const HostKey& key : keys)
        lines += (knownHostsName(host_, port_) + u' ' + key.type + u' ' + key.key + u'\n').toUtf8();
    const QString name =
        "known_hosts-" + QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex().left(16);
    knownHostsFile_ = QDir(rcloneFolder).filePath(name);
    replaceFile(knownHostsFile_, lines);
}

// A certificate the system does not vouch for is asked about once, and
// then made rclone's only authority: every connection it makes must show
// that very certificate.
std::optional<QStringList> ServerTrust::trustCertificate()
{
    const std::optional<ServerCertificate> certificate = probeCertificate(request_.target, hooks_.cancelled);
    checkAnswered(certificate.has_value());
    if (certificate->trustedBySystem)
        return QStringList();
    if (!certificate->pinnable)
        throw Error(QStringLiteral("Le certificat du serveur %1 n'est pas valable pour ce nom ou à cette date: "
                                   "publication refusée.")
                        .arg(host_));
    const QString& trusted = request_.environment.trustedCertificatesPath;
    const QString known = trustedFingerprint(trusted, host_, port_);
    if (!known.isEmpty() && known != certificate->fingerprint)
        throw Error(QStringLiteral("Le certificat du serveur %1 a changé: publication refusée.").arg(host_));
    if (known.isEmpty()) {
        if (!hooks_.agreed(QStringLiteral("Le certificat du serveur %1 (port %2) n'est pas reconnu par le système.\n"
                                          "Empreinte SHA256: %3\n\nLui faire confiance et publier ?")
                               .arg(host_)
                               .arg(port_)
                               .arg(certificate->fingerprint)))
            return std::nullopt;
        trustFingerprint(trusted, host_, port_, certificate->fingerprint);
    }
    const QString path = QDir(privateFolder_).filePath("certificate.pem");
    replaceFile(path, certificate->pem);
    return QStringList{QStringLiteral("--ca-cert"), path};
}

// After a look at the server: a cancel meanwhile stops the publication, and
// a server that did not answer is out of reach.
void ServerTrust::checkAnswered(bool answered) const
{
    if (hooks_.stopped())
        throw RcloneCancelled{};
    if (!answered)
        throw noAnswer(host_, port_);
}
