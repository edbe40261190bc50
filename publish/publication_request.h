#pragma once

#include "publish/publication_target.h"

#include <QString>
#include <QStringList>

#include <functional>

// What publishing takes from the user's own environment: the user's files
// and SSH agent (userPublicationRequest()), or a test's own in its folder.
struct UserEnvironment {
    QString knownHostsPath; // the user's "~/.ssh/known_hosts", where a trusted server key is recorded
    QString trustedCertificatesPath; // where certificates the user trusted are remembered, by host
    // SFTP without a password or agent: the user's own keys, the first one
    // there logs in.
    QStringList sshKeyPaths;
    QString agentSocket; // the SSH agent's; empty: none runs
};

// What a publication needs besides the slideshow itself.
struct PublicationRequest {
    QString slideshowFolder;
    QString zipName; // CBZIP's file name, sent when the slideshow folder has it
    // The modern presentation's files are sent, not the classic slide pages
    // (slideshowFiles()).
    bool modern = false;
    PublicationTarget target;
    QString password; // held in memory only; empty for SFTP: the SSH agent or the user's keys
    UserEnvironment environment;
};

// A question the publication asks the user, on the window's thread: true
// for "Oui". The job waits for the answer and stops waiting on a cancel.
using PublicationQuestion = std::function<bool(const QString& text)>;

struct PublicationOutcome {
    QString address; // publicationAddress() of the target
    int sent = 0, renamed = 0, removed = 0, unchanged = 0;
    qint64 bytesSent = 0; // the sizes of the files sent
    bool declined = false; // the user answered "Non" to a question, and nothing more was done
};
