#pragma once

#include "publish/server_calls.h"
#include "text/error.h"

#include <QSet>
#include <QString>

// What Kelvora trusts of the folders it writes in on the server. It never
// follows a link there: its SFTP remote leaves links out of listings, and
// a name that a listing which follows them shows besides is a link. Over
// FTP a link is listed as a file. Apache's WebDAV leaves links out of its
// listings but follows one asked for by its name.

// `fs` defined to follow links in listings, as rclone does by default: a
// link then shows under its name, as a file or a folder, or as a file when
// it leads nowhere.
QString followingLinks(const QString& fs);

// The names right in a folder that are links: those that `following`
// lists there and `skipping`, its listing without links, does not.
QSet<QString> linksAmong(const ServerListing& following, const ServerListing& skipping);

// "Le dossier "{shown}" du serveur {host} n'a pas été créé par Kelvora: publication arrêtée."
Error notMadeByKelvora(const QString& shown, const QString& host);
// "Le serveur {host} a un lien ou un fichier à la place du dossier "{shown}": publication arrêtée."
Error notAFolder(const QString& shown, const QString& host);
// "Le serveur {host} a un lien à la place du fichier "{shown}": publication arrêtée."
Error linkInPlaceOfFile(const QString& shown, const QString& host);
