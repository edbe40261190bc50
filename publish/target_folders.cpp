/*
 * Splits and joins folder paths as text alone, without asking the server, after dropping any
 * slashes at the end.
 */
#include "publish/target_folders.h"

namespace {

QString withoutEndSlash(const QString& folder)
{
    QString path = folder;
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

QString folderName(const QString& folder)
{
    const QString path = withoutEndSlash(folder);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    return name == u"." || name == u".." ? QString() : name;
}

QString parentFolder(const QString& folder)
{
    const QString path = withoutEndSlash(folder);
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString serverPath(const QString& folder, const QString& path)
{
    // "../x" from "/www/chillon/" gives "/www/x".
    if (path.startsWith(QLatin1String("../")))
        return parentFolder(folder) + path.mid(3);
    const QString target = withoutEndSlash(folder);
    // Both "" and "/" are empty by now: the first leaves "index.html" relative, the second gives
    // "/index.html".
    return target.isEmpty() && !folder.startsWith(u'/') ? path : target + u'/' + path;
}
