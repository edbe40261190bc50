#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// A file's size and modification time, in nanoseconds, as the file system
// gives them for the name itself (a symbolic link is not followed): how the
// program tells whether a file is still the one it saw or wrote.
struct FileStamp {
    qint64 size = -1; // -1: no such file
    qint64 modified = 0;
    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp&) const = default;
};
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
    FileStamp written;           // the image as written; none while its conversion is under way
    QJsonObject more;            // keys of a later version, kept as they are
};

// The window's fields that a slideshow keeps, to show them again when its
// folder is opened once more.
struct SlideshowFields {
    QString title, subtitle, zipName, signature, displayTime, originalsFolder;
    int mode = 0;     // CBMode's selection
    int zip = 0;      // CBZIP's
    int comments = 0; // CBCommentaires'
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
};

// What the program keeps of a slideshow, in one file of its folder: which
// images of "images_h810" it wrote, their captions, the window's fields,
// the last publication.
// Keys it does not know, at any level, are kept when it writes the file
// again, so that a later version's additions survive.
struct SlideshowRecord {
    QMap<QString, ImportedImage> imported; // by file name in "images_h810"
    QMap<QString, QString> captions;       // by file name in "images_h810"; none empty
    std::optional<SlideshowFields> fields;
    std::optional<Publication> publication;
    QJsonObject more;

    // The record as text: UTF-8 JSON with a version number, keys sorted.
    QByteArray toJson() const;
    // Throws Error with the reason, in French, when `json` is no record.
    static SlideshowRecord fromJson(const QByteArray& json);
};

// "{DIR}/.kelvora.json": hidden, so that no list of the folder shows it and
// no page can take it for one of the slideshow's files.
QString recordPath(const QString& slideshowFolder);

// The record of a slideshow folder; an empty one when the folder has none.
// Throws Error "Fichier du diaporama illisible: "{path}" ({reason})" when the
// file is there but cannot be read or is no record: the caller then works
// without it and must not write it, so that nothing the user may still
// recover is lost.
SlideshowRecord readRecord(const QString& slideshowFolder);

// Replaces the record atomically (written beside it, then renamed over it).
// Throws the errors of replaceFile().
void writeRecord(const QString& slideshowFolder, const SlideshowRecord& record);

// A caption set for an image, or removed when it is blank.
void setCaption(SlideshowRecord& record, const QString& image, const QString& caption);

// Reads the record, lets `change` change it, and writes it back, so that
// what other parts of the program keep there stays. Does nothing for an
// empty folder text or a folder that does not exist.
// Throws the errors of readRecord() (nothing is written then) and of writeRecord().
void updateRecord(const QString& slideshowFolder, const std::function<void(SlideshowRecord&)>& change);
