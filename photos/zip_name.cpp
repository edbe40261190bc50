#include "photos/zip_name.h"

#include "text/error.h"

void checkZipName(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
        throw Error(QStringLiteral("Nom de fichier ZIP invalide: \"%1\"").arg(name));
}
