/*
 * Builds the path before checking the folder, because the error needs it too.
 */
#include "text/path.h"

#include "text/error.h"

QString slideshowFilePath(const QString& slideshowFolder, const QString& name)
{
    const QString path = joinPath(slideshowFolder, name);
    if (slideshowFolder.isEmpty())
        throw unableToCreateFile(path);
    return path;
}
