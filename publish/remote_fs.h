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
//
// A `twin` is the same remote under a definition that differs by a setting
// of no effect: rclone refuses to move files between two folders of one
// remote when one holds the other, as the folder where files wait before
// they take their names is held in the target folder.
QString remoteFs(const PublicationTarget& target, const RemoteLogin& login, bool twin = false);
