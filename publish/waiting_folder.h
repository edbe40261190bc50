#pragma once

#include "publish/server_calls.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Where the files of a publication wait before they take their names:
// ".kelvora-envoi" in the target, or ".kelvora-envoi-{name}" beside a
// target not there yet. One that is there already is used only when the
// record says a publication of this slideshow left it, and only when it
// is a folder holding nothing else: no link, no folder but those of
// publishedFolders(), no file the record does not name. Of what it holds, only those
// files are Kelvora's to remove.
class WaitingFolder {
public:
    // `key`: the folder as the record names it, from the target's folder
    // (".kelvora-envoi", "../.kelvora-envoi-album"); `shown`: as the server
    // names it; `left`: what the record says publications of the slideshow
    // left on the server.
    WaitingFolder(const QString& key, const QString& shown, const QStringList& left);

    // The folder was there: `name` in the folder of `fs`, holding `held`
    // (links left out). Throws, unless it is the slideshow's and holds only
    // what it sent there:
    // "Le dossier "{shown}" du serveur {host} n'a pas été créé par Kelvora: publication arrêtée."
    // "Le dossier "{shown}" du serveur {host} contient "{name}", que Kelvora n'y a pas mis: publication arrêtée."
    void open(ServerCalls& calls, const QString& fs, const QString& name, const ServerListing& held);
    // The folder was made by this publication, empty.
    void made() { there_ = owned_ = true; }
    // The files `paths` are about to be sent there.
    void sending(const QStringList& paths);
    // The folder took the target's name, or was removed.
    void gone() { gone_ = true; }

    bool wasThere() const { return there_; }
    bool sent() const { return sending_; }
    bool mayBeThere() const { return !gone_ && (there_ || sending_); }
    // Whether `path`, as the record names it, is this folder or in it.
    bool holds(const QString& path) const { return path.startsWith(key_ + u'/'); }
    // What the record is to say of it: the folder and the files of the
    // slideshow it holds, as `now` lists it, or all that it may hold when
    // `known` is false; nothing when it is not there.
    QStringList left(const std::optional<ServerListing>& now, bool known) const;

private:
    const QString key_, shown_;
    QSet<QString> ours_; // the files sent there, by path below it
    bool owned_ = false; // the record says a publication of the slideshow made it
    bool there_ = false, sending_ = false, gone_ = false;
};
