#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A public key an SSH server presented: its type ("ssh-ed25519", …) and
// the key itself, base64 as a known_hosts line holds it.
struct HostKey {
    QString type, key;
    // "SHA256:…", as ssh prints it when it asks whether to trust a server.
    QString fingerprint() const;
    bool operator==(const HostKey&) const = default;
};

// How a server's name is written in known_hosts: "host", or "[host]:port"
// for another port than 22. The host is taken as given, which is also how
// rclone looks it up.
QString knownHostsName(const QString& host, int port);

// How the user's ssh looks a server up in known_hosts, and records it.
struct KnownHostNames {
    // The server's name in lower case as knownHostsName() writes it, or
    // its HostKeyAlias; then, with CheckHostIP, its address.
    QStringList names;
    bool hashed = false; // HashKnownHosts
};

// The names of the server at `host` for the settings `ssh -G` prints for
// it, and the address its name resolves to (null: none). As ssh does, the
// address is left out for a loopback one and for a server given by it.
KnownHostNames knownHostNames(const QString& host, int port, const QString& sshSettings, const QHostAddress& address);
// The same, from the user's own ssh settings and the resolver.
KnownHostNames sshKnownHostNames(const QString& host, int port);

// The keys the server at `host` presents, gathered with ssh-keyscan; none
// when it cannot be reached. `host` is passed as an argument, never read
// as an option.
QList<HostKey> scanHostKeys(const QString& host, int port, const std::function<bool()>& cancelled);

enum class HostKeyStatus {
    Known,   // one of the keys is one known_hosts holds for this server
    Unknown, // known_hosts holds no key for this server
    Changed, // it holds keys for this server, and none of them is one of these; or it revokes one of these
};

// What a known_hosts file holds for a server under the first of `names`
// it lists a key for, its names in clear or hashed as ssh writes them,
// with their wildcards: the keys to accept, revoked ones left out (so
// perhaps none); nothing when it lists no key for any of the names.
std::optional<QList<HostKey>> knownHostKeys(const QString& knownHostsPath, const QStringList& names);

// `keys` checked against a known_hosts file, as knownHostKeys() reads it.
HostKeyStatus checkHostKeys(const QList<HostKey>& keys, const QString& knownHostsPath, const QStringList& names);

// Of the keys a server presents, the one rclone's SSH client settles on
// with it: the one to show the user and to trust.
HostKey negotiatedKey(const QList<HostKey>& keys);

// Adds `key` for the server at the end of the known_hosts file, as ssh
// does when the user trusts a new server: its names on one line in clear,
// or each on a line of its own hashed; creates the file (and ~/.ssh,
// private to the user) when there is none. Throws Error when it cannot.
void recordHostKey(const HostKey& key, const QString& knownHostsPath, const KnownHostNames& names);
