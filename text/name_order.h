#pragma once

#include <QCollator>
#include <QLocale>
#include <QStringList>

// How file names are ordered for the user: by `locale`'s collation without
// regard to case, digits compared as characters (10.jpg before 2.jpg) or,
// with `numbersAsNumbers`, as numbers (IMG_9 before IMG_10). Qt gives the C
// and POSIX locales no collation (it compares code points there, so "B"
// comes before "a" whatever the case setting): their names follow the root
// collation instead, which is English's, since English tailors none of it.
QCollator nameCollator(const QLocale& locale, bool numbersAsNumbers);

// `names` in the collator's order, names equal under it by code point, so
// the order never depends on the order a folder was listed in.
QStringList sortedNames(const QStringList& names, const QCollator& collator);
