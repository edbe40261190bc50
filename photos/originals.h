#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// Whether a file name is one of a photo the import and the ZIP take: its
// extension, in any case, is jpg, jpeg, jpe, jfif, png, tif, tiff, webp,
// heic or heif.
bool isPhotoName(const QString& name);

// The photos of a folder of originals, the set and the order that the
// import and the ZIP both use: the entries that are files, not hidden (no
// leading "."), with a photo name, ordered by name without regard to case
// and with numbers compared as numbers (IMG_9 before IMG_10) by `locale`'s
// collation, names equal under it by code point. An empty folder text,
// a missing or an unreadable folder give no name.
QStringList listOriginals(const QString& folder, const QLocale& locale = QLocale());
