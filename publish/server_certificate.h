#pragma once

#include "publish/publication_target.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The certificate a TLS server (FTPS, WebDAV over HTTPS) presented.
struct ServerCertificate {
    QByteArray pem;
    QString fingerprint;          // SHA-256 of the certificate, hex pairs with colons
    bool trustedBySystem = false; // valid for the host under the system's authorities
    // Valid for the host and for today, whoever signed it: rclone can be
    // held to it as the only authority, which it checks as Go does (the
    // host's name among the certificate's alternative names, never its
    // common name).
    bool pinnable = false;
};

// Connects to the server, as far as its TLS handshake (after "AUTH TLS" for
// FTPS), and returns its certificate; none when it cannot be reached or
// gives none.
std::optional<ServerCertificate> probeCertificate(const PublicationTarget& target,
                                                  const std::function<bool()>& cancelled);

// The fingerprint of the certificate the user trusted for this host and
// port, as kept in `path` (JSON, one per "host:port"); empty when none.
QString trustedFingerprint(const QString& path, const QString& host, int port);
// Keeps that the user trusted `fingerprint` for this host and port.
// Throws the errors of replaceFile().
void trustFingerprint(const QString& path, const QString& host, int port, const QString& fingerprint);
