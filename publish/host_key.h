#pragma once

#include <QList>
#include <QString>

#include <functional>

// A public key an SSH server presented: its type ("ssh-ed25519", …) and
// the key itself, base64 as a known_hosts line holds it.
struct HostKey {
    QString type, key;
    // "SHA256:…", as ssh prints it when it asks whether to trust a server.
    QString fingerprint() const;
    bool operator==(const HostKey&) const = default;
};

// How the server's name is written in known_hosts: "host", or
// "[host]:port" for another port than 22.
QString knownHostsName(const QString& host, int port);

// The keys the server at `host` presents, gathered with ssh-keyscan; none
// when it cannot be reached. `host` is passed as an argument, never read
// as an option.
QList<HostKey> scanHostKeys(const QString& host, int port, const std::function<bool()>& cancelled);

enum class HostKeyStatus {
    Known,   // one of the keys is the one known_hosts holds for this server
    Unknown, // known_hosts holds no key for this server
    Changed, // it holds keys for this server, and none of them is one of these
};

// `keys` checked against a known_hosts file, its names in clear or hashed
// as ssh writes them, with their wildcards; a revoked key counts as changed.
HostKeyStatus checkHostKeys(const QList<HostKey>& keys, const QString& knownHostsPath, const QString& host, int port);

// The keys a known_hosts file holds for the server; none when it holds
// none, or when it revokes one, so that the server is then checked in full.
QList<HostKey> knownHostKeys(const QString& knownHostsPath, const QString& host, int port);

// Of the keys a server presents, the one rclone's SSH client settles on
// with it: the one to show the user and to trust.
HostKey negotiatedKey(const QList<HostKey>& keys);

// Whether the user's ssh writes the names in known_hosts hashed
// (HashKnownHosts, as `ssh -G` tells it for this server).
bool sshHashesKnownHosts(const QString& host, int port);

// Adds `key` for the server at the end of the known_hosts file, as ssh
// does when the user trusts a new server, its name hashed or in clear;
// creates the file (and ~/.ssh, private to the user) when there is none.
// Throws Error when it cannot.
void recordHostKey(const HostKey& key, const QString& knownHostsPath, const QString& host, int port, bool hashed);
