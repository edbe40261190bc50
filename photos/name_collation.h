#pragma once

#include <QCollator>
#include <QLocale>

// The collation that orders photo names for `locale`: letters without
// regard to case, digits as numbers (IMG_9 before IMG_10). Qt's collator
// for the C locale ("LANG=C", usual in containers and CI) compares code
// points, with case and numbers ignored: the root collation stands in for it.
QCollator photoNameCollator(const QLocale& locale);
