#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Where a slideshow is published, as "Etape 4" names it; the password is
// never part of it.
enum class Protocol { Sftp, Ftps, Ftp, WebDav }; // in the order of the protocol choice

struct PublicationTarget {
    Protocol protocol = Protocol::Sftp;
    QString server; // a host name or address; for WebDAV, an https address
    QString port;   // empty: the protocol's own
    QString user;
    QString folder; // on the server; empty: where the login starts
};

// The protocol's port when none is given: 22 for SFTP, 21 for FTP with or
// without TLS, 443 for WebDAV over HTTPS.
int defaultPort(Protocol protocol);
// The port given, when it is one, else the protocol's own.
int targetPort(const PublicationTarget& target);
// The server's host name, also for a WebDAV server given as an address:
// how messages name it.
QString targetHost(const PublicationTarget& target);
// The WebDAV server's https address, with the port given.
QUrl webDavUrl(const PublicationTarget& target);

// What a server typed as an address with a login in it holds,
// "https://anne:secret@cloud.example.org/dav/": the address without the
// password, as it may be kept and shown ("https://anne@cloud.example.org/dav/"),
// and the user name and password, percent-decoded. The login ends at the
// last "@" before the path, so that a password may hold "@" and ":"; one
// with "/", "?" or "#" is written percent-encoded, as in any address.
struct ServerLogin {
    QString server;   // the address as typed when it holds no password
    QString user;     // empty when the address names none
    QString password; // empty when it holds none
};
ServerLogin serverLogin(const QString& server);
// The protocol as the record names it: "sftp", "ftps", "ftp", "webdav".
QString protocolName(Protocol protocol);

// The target as an address for the user to read, without any password:
// "sftp://anne@photos.example.org:22/www/chillon", "ftps://…", "ftp://…",
// or the WebDAV server's https address with the folder after it. A user
// name or a folder with reserved characters is percent-encoded, an IPv6
// address put in brackets.
QString publicationAddress(const PublicationTarget& target);

// The lines appended to the report of Step 4 after a publication:
// `(*) Diaporama publié sur "{ADDRESS}": {S} fichiers envoyés, {R} renommés,
// {D} supprimés, {U} inchangés.` and an empty line.
QStringList publishedLines(const QString& address, int sent, int renamed, int removed, int unchanged);
