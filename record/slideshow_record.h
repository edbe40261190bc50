#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QSize>
#include <QString>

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

// What the program keeps of a slideshow, in one file of its folder: which
// images of "images_h810" it wrote. Keys it does not know, at any level,
// are kept when it writes the file again, so that a later version's
// additions survive.
struct SlideshowRecord {
    QMap<QString, ImportedImage> imported; // by file name in "images_h810"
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
