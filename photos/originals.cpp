#include "photos/originals.h"

#include "text/name_order.h"

#include <QDir>

bool isPhotoName(const QString& name)
{
    static const QStringList extensions{"jpg", "jpeg", "jpe", "jfif", "png", "tif", "tiff", "webp", "heic", "heif"};
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && extensions.contains(name.sliced(dot + 1), Qt::CaseInsensitive);
}

QStringList listOriginals(const QString& folder, const QLocale& locale)
{
    if (folder.isEmpty())
        return {};
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    names.removeIf([](const QString& name) { return !isPhotoName(name); });
    return sortedNames(names, nameCollator(locale, true));
}
