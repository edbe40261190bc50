/*
 * Numbers a photo and swaps its extension for .jpg.
 */
#include "photos/imported_name.h"

#include <algorithm>

QString importedName(int index, int count, const QString& original)
{
    const int width = std::max(3, int(QString::number(count).size()));
    // The last dot decides: "a.b.png" keeps "a.b", ".png" keeps an empty stem.
    const qsizetype dot = original.lastIndexOf(u'.');
    const QString stem = dot < 0 ? original : original.left(dot);
    return QStringLiteral("%1").arg(index + 1, width, 10, QChar(u'0')) + u'-' + stem + QStringLiteral(".jpg");
}
