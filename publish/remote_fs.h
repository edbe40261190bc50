#pragma once

#include "publish/publication_target.h"

#include <QString>

// How rclone is to log in, besides the target itself.
struct RemoteLogin {
    QString obscuredPassword; // in rclone's obscured form; empty: none
    QString knownHostsFile;   // SFTP: the only server keys to accept
    QString keyFile;          // SFTP without a password: the user's key, when no SSH agent runs
    bool useAgent = false;    // SFTP without a password: the SSH agent
};

// The target as an rclone remote of its own, defined on the spot
// (":sftp,host=…:folder"), so that no configuration file is involved.
// Every value is quoted, so that nothing the user typed can add an option.
QString remoteFs(const PublicationTarget& target, const RemoteLogin& login);
