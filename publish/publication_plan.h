#pragma once

#include "record/slideshow_record.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// A file of the slideshow as it is to be published: its path below the
// slideshow folder ("index.html", "images_h810/001-a.jpg"), its size and
// the SHA-256 of its content.
struct PublishedFile {
    QString path;
    qint64 size = 0;
    QByteArray sha256;
    qint64 modified = 0; // the local file's modification time, in nanoseconds
    bool operator==(const PublishedFile&) const = default;
};

// The folders of a slideshow folder whose files a publication sends, in
// the order it sends them: the images, then, in the modern presentation,
// the images at twice their size and the overview's thumbnails.
const QStringList& publishedFolders();

// The files of a slideshow folder that a publication sends: the cover page,
// the slide pages ("{N}-auto.html", "{N}-manu.html"), the images of
// "images_h810" and the ZIP named `zipName` when it is there. In the
// modern presentation, with `modernPhotoPages` its photo pages (as the
// record names those its run wrote), instead of the slide pages: the files
// of every folder of publishedFolders(), the shared script and style
// sheet, the photo pages and the overview. Never the record, a hidden or
// temporary file, or anything else the user keeps in the folder. Ordered as
// they are to be sent: the folders' files first, then the ZIP, the script
// and style sheet, the pages, the overview, and the cover page last, so
// that a visitor never follows a link to a file not yet there. A file whose
// size and time are those `known` has for it keeps the SHA-256 given there,
// unread.
QList<PublishedFile> slideshowFiles(const QString& slideshowFolder, const QString& zipName,
                                    const QMap<QString, PublishedDigest>& known = {},
                                    const std::optional<QStringList>& modernPhotoPages = std::nullopt);

// What a publication does on the server, worked out from the slideshow's
// files, what the last publication of this slideshow put there, and the
// paths the server holds now.
struct PublicationPlan {
    QList<PublishedFile> send;             // in the order of slideshowFiles()
    QList<QPair<QString, QString>> moves;  // server paths renamed: content already there under another name
    QStringList remove;                    // put there by an earlier publication, no longer in the slideshow
    QStringList clashes;                   // on the server but not published by us: replaced only if the user agrees
    int unchanged = 0;
};

// `files` in sending order; `published` what the last publication put on
// the server and is still there as it left it (empty for a first one);
// `onServer` the paths there now. A file whose path and content (size and
// SHA-256) match what was published is left alone; one
// whose content was published under a path that the slideshow no longer
// uses is renamed there rather than sent again; a published file the
// slideshow no longer has is removed; a file that is on the server but was
// never published by us is never removed, and sending over it is a clash.
PublicationPlan planPublication(const QList<PublishedFile>& files, const QList<PublishedFile>& published,
                                const QStringList& onServer);
