#pragma once

#include "text/error.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// A file's size and modification time, in nanoseconds: how the program
// tells whether a file is still the one it saw or wrote. The time is taken
// of the very file the program wrote, before it took its name, so that a
// file that appears under that name later is told apart from it. Inode
// numbers are left out on purpose: a slideshow folder restored from a
// backup or moved to another disk keeps its images as the program's own.
struct FileStamp {
    qint64 size = -1; // -1: no such file
    qint64 modified = 0;
    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp&) const = default;
    // Whether `now` is the file this stamp was taken of.
    bool isSameFile(const FileStamp& now) const { return exists() && now == *this; }
};
// The stamp of the name itself (a symbolic link is not followed), the file
// the program may replace or remove.
FileStamp linkStampOf(const QByteArray& path);
// The same for the file a symbolic link points to.
FileStamp fileStampOf(const QByteArray& path);

// An image of "images_h810" that the import wrote, and from what.
struct ImportedImage {
    QString original;            // the original's readable name
    QByteArray originalFileName; // and its name in the file system's bytes
    FileStamp source;            // the original when it was converted
    QSize box;                   // the box it was fitted in
    QString conversion;          // the conversion's settings, as importConversion() names them
    // The image as written, taken before it took its name; none in an entry
    // an earlier version made while the conversion was under way, which
    // names no file of the program's.
    FileStamp written;
    QJsonObject more;            // keys of a later version, kept as they are
    // The same image at twice the density, in "images_h1620" under the same
    // name, as written; none when the import wrote none, or when the file of
    // that name is no longer the one it wrote.
    FileStamp doubleWritten = {};
};

// The window's fields that a slideshow keeps, to show them again when its
// folder is opened once more.
struct SlideshowFields {
    QString title, subtitle, zipName, signature, displayTime, originalsFolder;
    int mode = 0;     // CBMode's selection
    int zip = 0;      // CBZIP's
    int comments = 0; // CBCommentaires'
    // CBPresentation's: 0 the classic pages, 1 the modern presentation. Written
    // only when not 0, so that a classic slideshow's record stays as it was.
    int presentation = 0;
    // Where the slideshow folder is seen online, for the modern presentation's
    // sharing tags; written only when not empty, as the presentation.
    QString publicAddress;
    // Where "Etape 4" publishes it; the password is never kept here.
    int protocol = 0; // CBProtocole's
    QString server, port, user, remoteFolder;
    bool rememberPassword = false; // CBMemoriser's tick
    // The user agreed once to publish this slideshow over FTP without encryption.
    bool clearFtpAccepted = false;
    bool operator==(const SlideshowFields&) const = default;
};

// What the last publication of the slideshow left on the server: where,
// and each file it put there, by its path below the slideshow folder. The
// password is never part of it.
struct PublishedDigest {
    qint64 size = 0;
    QByteArray sha256;
    // The file as the server listed it once published, to tell it from a
    // file someone else put there since; empty when the server gave no time.
    QString serverTime;
    // The local file's modification time when its SHA-256 was taken, so that
    // an unchanged file is not read again to be compared.
    qint64 localModified = 0;
    bool operator==(const PublishedDigest&) const = default;
};
struct Publication {
    QString protocol, server, port, user, folder;
    QMap<QString, PublishedDigest> files;
    QJsonObject more;
    // What publications of the slideshow left on the server besides its
    // files, by path from the folder ("../" beside it): the folder where
    // files wait before they take their names ("{name}/"), the files sent
    // there, a lock no one could remove. Names Kelvora made up, which the
    // next publication may clear.
    QStringList left{};
};

// What the program keeps of a slideshow, in one file of its folder: which
// images of "images_h810" it wrote, their captions, the ZIPs it wrote, the
// window's fields, the last publication.
// Keys it does not know, at any level, are kept when it writes the file
// again, so that a later version's additions survive.
struct SlideshowRecord {
    QMap<QString, ImportedImage> imported; // by file name in "images_h810"
    QMap<QString, QString> captions;       // by file name in "images_h810"; none empty
    // The ZIPs of the originals it wrote, by file name in the slideshow
    // folder, each as written, taken before it took its name.
    QMap<QString, FileStamp> archives;
    std::optional<SlideshowFields> fields;
    std::optional<Publication> publication;
    QJsonObject more;

    // The record as text: UTF-8 JSON with a version number, keys sorted.
    QByteArray toJson(QJsonDocument::JsonFormat format = QJsonDocument::Indented) const;
    // Throws Error with the reason, in French, when `json` is no record.
    static SlideshowRecord fromJson(const QByteArray& json);
};

// "{DIR}/.kelvora.json": hidden, so that no list of the folder shows it and
// no page can take it for one of the slideshow's files.
QString recordPath(const QString& slideshowFolder);

// A record that is there but cannot be read.
class UnreadableRecord : public Error {
public:
    using Error::Error;
};

// The record of a slideshow folder, with what an import noted of its images
// since the record was last written (noteImportedImage()); an empty one when
// the folder has none.
// Throws UnreadableRecord "Fichier du diaporama illisible: "{path}"
// ({reason})" when the file is there but cannot be read or is no record:
// the caller then works without it and must not write it, so that nothing
// the user may still recover is lost.
SlideshowRecord readRecord(const QString& slideshowFolder);

// Replaces the record atomically (written beside it, then renamed over it)
// by `record` whole, dropping whatever else is there: the program itself
// changes a record only through updateRecord().
// Throws the errors of replaceFile().
void writeRecord(const QString& slideshowFolder, const SlideshowRecord& record);

// A caption set for an image, or removed when it is blank.
void setCaption(SlideshowRecord& record, const QString& image, const QString& caption);

// Changes the record as it is on disk now, under its lock (RecordLock), so
// that whatever another window, process or worker wrote there before stays:
// reads it, lets `change` change only what it means to, and writes it back,
// with what an import noted since folded in. Every change of the record goes
// through here, but for the import's note of each image it writes, made
// under the same lock (noteImportedImage()); `change` itself must not change
// a record, which would wait for its own lock. Does nothing for an empty folder text or a folder that
// does not exist.
// Throws the errors of readRecord() (nothing is written then), of
// RecordLock and of writeRecord().
void updateRecord(const QString& slideshowFolder, const std::function<void(SlideshowRecord&)>& change);
