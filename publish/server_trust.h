#pragma once

#include "publish/publication_run.h"
#include "publish/host_key.h"
#include "publish/remote_fs.h"

#include <QString>
#include <QStringList>

#include <optional>

// Whether the server a publication reaches is the one the user means: its
// SSH key against the user's known_hosts, or its TLS certificate against
// the system's authorities and the certificates the user trusted. Asks the
// user about a server not known yet, and tells rclone which key or
// certificate to accept on every connection it makes, so that the one that
// carries the password is checked too: nothing is trusted on the word of a
// connection of Kelvora's own, which may not reach the same server.
class ServerTrust {
public:
    // `privateFolder`: a folder of this publication's own, for what rclone
    // is to read (a certificate).
    ServerTrust(const PublicationRequest& request, const PublicationHooks& hooks, const QString& privateFolder);

    // Checks the server before rclone logs in. `rcloneFolder` is the private
    // folder of the rclone that will connect (SFTP only: there the check
    // overlaps rclone's start). Returns what rclone's command line needs;
    // none when the user answered "Non" to a question: nothing is to be
    // sent. Throws Error, in French, for a server that is refused or out of
    // reach, and RcloneCancelled on a cancel.
    std::optional<QStringList> check(const QString& rcloneFolder);

    // How rclone checks the server on each of its connections.
    void applyTo(RemoteLogin& remote) const;

private:
    bool trustHostKey(const QString& rcloneFolder);
    void pinHostKeys(const QList<HostKey>& keys, const QString& rcloneFolder);
    std::optional<QStringList> trustCertificate();
    void checkAnswered(bool answered) const;

    const PublicationRequest& request_;
    const PublicationHooks& hooks_;
    const QString privateFolder_;
    const QString host_;
    const int port_;
    QString knownHostsFile_; // SFTP: the only keys rclone accepts
};
