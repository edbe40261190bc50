/*
 * Opens a throwaway connection to see which certificate a server presents, and keeps a JSON file
 * of the fingerprints the user accepted. The probe goes in order through the TCP connection, the
 * clear-text exchange FTPS needs, and the handshake, and each wait passes through one helper that
 * polls for a cancel. The errors gathered during the handshake then decide whether the system
 * vouches for the certificate or it can at least be pinned. The fingerprint functions share
 * nothing with the probe but this file.
 */
#include "publish/server_certificate.h"

#include "text/atomic_file.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslSocket>

#include <algorithm>

namespace {

constexpr int connectMs = 15000;

// What the system says of a certificate it does not know who signed.
bool onlyUnknownIssuer(const QSslError& error)
{
    switch (error.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return true;
    default:
        return false;
    }
}

// Runs `step` in slices of 20 ms so that a cancel is noticed soon, for about connectMs at most per
// call. Callers let `step` return true on a lost connection as well, so true only means the wait
// is over: they check the outcome afterwards.
bool waitFor(const std::function<bool(int)>& step, const std::function<bool()>& cancelled)
{
    const QDeadlineTimer deadline(connectMs);
    while (!deadline.hasExpired()) {
        if (cancelled && cancelled())
            return false;
        if (step(20))
            return true;
    }
    return false;
}

// Reads the FTP server's replies up to the last line of one with `code`.
bool ftpReply(QSslSocket& socket, const QByteArray& code, const std::function<bool()>& cancelled)
{
    for (;;) {
        while (socket.canReadLine()) {
            const QByteArray line = socket.readLine();
            // "220-Welcome" announces more lines and is skipped; "220 Ready", with a space after
            // the digits, ends the reply and is compared with `code`.
            if (line.size() >= 4 && line[3] == ' ')
                return line.startsWith(code);
        }
        if (!waitFor([&](int ms) { return socket.waitForReadyRead(ms) || socket.state() != QAbstractSocket::ConnectedState; },
                     cancelled) ||
            socket.state() != QAbstractSocket::ConnectedState)
            return false;
    }
}

QString key(const QString& host, int port)
{
    return host + u':' + QString::number(port);
}

QJsonObject readTrusted(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

} // namespace

std::optional<ServerCertificate> probeCertificate(const PublicationTarget& target,
                                                  const std::function<bool()>& cancelled)
{
    const QString host = targetHost(target);
    QSslSocket socket;
    socket.setPeerVerifyName(host);
    QList<QSslError> errors;
    QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [&](const QList<QSslError>& found) {
        errors = found;
        socket.ignoreSslErrors(); // to see the certificate; nothing is sent over this connection
    });
    socket.connectToHost(host, quint16(targetPort(target)));
    // A refused connection ends the wait at once; one that goes unanswered, at the deadline.
    if (!waitFor([&](int ms) { return socket.waitForConnected(ms) || socket.state() == QAbstractSocket::UnconnectedState; },
                 cancelled) ||
        socket.state() != QAbstractSocket::ConnectedState)
        return std::nullopt;
    // FTPS starts in clear text: the greeting must be read before the command is sent, and its 234
    // before the handshake begins, or the two sides would disagree on when encryption starts.
    if (target.protocol == Protocol::Ftps) {
        if (!ftpReply(socket, "220", cancelled))
            return std::nullopt;
        socket.write("AUTH TLS\r\n");
        if (!ftpReply(socket, "234", cancelled))
            return std::nullopt;
    }
    socket.startClientEncryption();
    if (!waitFor([&](int ms) { return socket.waitForEncrypted(ms) || socket.state() != QAbstractSocket::ConnectedState; },
                 cancelled) ||
        socket.peerCertificate().isNull())
        return std::nullopt;
    const QSslCertificate certificate = socket.peerCertificate();
    QString fingerprint = QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
    socket.abort();
    // One error of another kind is enough to refuse: a self-signed certificate can be pinned, but
    // not one that has also expired. With no errors at all, only the alternative names count.
    const bool pinnable = std::all_of(errors.begin(), errors.end(), onlyUnknownIssuer) &&
                          !certificate.subjectAlternativeNames().isEmpty();
    return ServerCertificate{certificate.toPem(), fingerprint, errors.isEmpty(), pinnable};
}

QString trustedFingerprint(const QString& path, const QString& host, int port)
{
    return readTrusted(path).value(key(host, port)).toString();
}

void trustFingerprint(const QString& path, const QString& host, int port, const QString& fingerprint)
{
    QJsonObject trusted = readTrusted(path);
    // Replaces an earlier fingerprint for the same host and port, and keeps the other entries read
    // above.
    trusted.insert(key(host, port), fingerprint);
    QDir().mkpath(QFileInfo(path).path());
    replaceFile(path, QJsonDocument(trusted).toJson());
}
