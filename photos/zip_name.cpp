#include "photos/zip_name.h"

#include "text/error.h"

void checkZipName(const QString& name)
{
    // Only a ".zip" name: any other could be one of the originals' own.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u".." ||
        !name.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        throw Error(QStringLiteral("Nom de fichier ZIP invalide: \"%1\"").arg(name));
}
