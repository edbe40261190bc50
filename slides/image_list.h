#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The names of the files a slideshow is made of: the folder's entries that
// are files and not hidden (no leading "."), sub-folders left out, ordered
// by name without regard to case by `locale`'s collation (the root
// collation for the C and POSIX locales), digits as characters, names equal
// under it by code point. The folder is read with a "/" appended when it
// does not end with one, so an empty text reads "/". A missing or
// unreadable folder gives no name.
QStringList listImageFolder(const QString& folder, const QLocale& locale = QLocale());
