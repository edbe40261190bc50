#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

// Whether a file name is one of a photo the import and the ZIP take: its
// extension, in any case, is jpg, jpeg, jpe, jfif, png, tif, tiff, webp,
// heic or heif.
bool isPhotoName(const QString& name);

// An original as the folder holds it. Its file name is kept in the file
// system's own bytes, so that a name that is not UTF-8 (a camera's or an old
// system's Latin-1) still opens; `name` is that name for the user to read:
// the UTF-8 text, or each byte as a Latin-1 character when it is no UTF-8.
struct Original {
    QByteArray fileName;
    QString name;
    bool operator==(const Original&) const = default;
};

// The readable name of a file name's bytes.
QString readableName(const QByteArray& fileName);

// The path of an original in the folder of originals, in the file system's bytes.
QByteArray originalPath(const QString& folder, const Original& original);

// The photos of a folder of originals, the set and the order that the
// import and the ZIP both use: the entries that are files, not hidden (no
// leading "."), with a photo name, ordered by their readable names without
// regard to case and with numbers compared as numbers (IMG_9 before IMG_10)
// by `locale`'s collation, names equal under it by code point. An empty
// folder text, a missing or an unreadable folder give no photo.
QList<Original> listOriginals(const QString& folder, const QLocale& locale = QLocale());
