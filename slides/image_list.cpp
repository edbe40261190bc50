/*
 * Lists a folder's files unsorted through QDir, then orders them with the locale's collator.
 */
#include "slides/image_list.h"

#include "text/name_order.h"

#include <QDir>

QStringList listImageFolder(const QString& folder, const QLocale& locale)
{
    const QString path = folder.endsWith(u'/') ? folder : folder + u'/';
    return sortedNames(QDir(path).entryList(QDir::Files, QDir::Unsorted), nameCollator(locale, false));
}
