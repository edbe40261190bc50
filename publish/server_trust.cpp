#include "publish/server_trust.h"

#include "publish/host_key.h"
#include "publish/rclone_session.h"
#include "publish/server_certificate.h"
#include "text/atomic_file.h"
#include "text/error.h"

#include <QCryptographicHash>
#include <QDir>

ServerTrust::ServerTrust(const PublicationRequest& request, const PublicationHooks& hooks, const QString& privateFolder)
    : request_(request), hooks_(hooks), privateFolder_(privateFolder), host_(targetHost(request.target)),
      port_(targetPort(request.target))
{
}

QStringList ServerTrust::check(const QString& rcloneFolder)
{
    rcloneFolder_ = rcloneFolder;
    switch (request_.target.protocol) {
    case Protocol::Sftp:
        trustKnownHost();
        return {};
    case Protocol::Ftp:
        return {};
    case Protocol::Ftps:
    case Protocol::WebDav:
        break;
    }
    return trustCertificate();
}

void ServerTrust::applyTo(RemoteLogin& remote) const
{
    if (request_.target.protocol == Protocol::Sftp)
        remote.knownHostsFile = knownHostsFile();
    remote.certificateChecked = skipFtpCertificateCheck_;
}

bool ServerTrust::recheckAfterFailure()
{
    if (checkedInFull_)
        return false;
    // rclone met a key known_hosts does not list for this server, or
    // could not connect: the full check tells which.
    trustHostKey();
    return true;
}

// A server the user's known_hosts knows is left to rclone to check against
// the keys listed there: no key scan holds up the publication. Only when
// rclone does not find its key among them is the server checked in full.
void ServerTrust::trustKnownHost()
{
    const QList<HostKey> known = knownHostKeys(request_.knownHostsPath, host_, port_);
    if (known.isEmpty()) {
        trustHostKey();
        return;
    }
    writeKnownHosts(known);
    checkedInFull_ = false;
}

void ServerTrust::writeKnownHosts(const QList<HostKey>& keys)
{
    QByteArray lines;
    for (const HostKey& key : keys)
        lines += (knownHostsName(host_, port_) + u' ' + key.type + u' ' + key.key + u'\n').toUtf8();
    replaceFile(knownHostsFile(), lines);
}

// The keys rclone accepts for this server: a file of its own rclone's
// folder, the same for each publication to it, so that rclone may keep its
// connections from one to the next.
QString ServerTrust::knownHostsFile() const
{
    const QByteArray server = (host_ + u':' + QString::number(port_)).toUtf8();
    return QDir(rcloneFolder_)
        .filePath("known_hosts-" + QCryptographicHash::hash(server, QCryptographicHash::Sha256).toHex().left(16));
}

void ServerTrust::trustHostKey()
{
    checkedInFull_ = true;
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
                     .arg(key.fingerprint())))
            return;
        recordHostKey(key, request_.knownHostsPath, host_, port_, sshHashesKnownHosts(host_, port_));
        trusted = {key};
        break;
    }
    }
    writeKnownHosts(trusted);
}

QStringList ServerTrust::trustCertificate()
{
    const std::optional<ServerCertificate> certificate = probeCertificate(request_.target, hooks_.cancelled);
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
                     .arg(certificate->fingerprint)))
            return {};
        trustFingerprint(request_.trustedCertificatesPath, host_, port_, certificate->fingerprint);
    }
    if (request_.target.protocol == Protocol::Ftps) {
        skipFtpCertificateCheck_ = true;
        return {};
    }
    // rclone then takes that very certificate, and no other, as the
    // authority for this server.
    const QString path = QDir(privateFolder_).filePath("certificate.pem");
    replaceFile(path, certificate->pem);
    return {QStringLiteral("--ca-cert"), path};
}

bool ServerTrust::ask(const QString& text)
{
    declined_ = !(hooks_.ask && hooks_.ask(text));
    return !declined_;
}
