#pragma once

#include <QString>

// The program names files as a folder text, "/" and a name, with the folder
// taken exactly as the user typed it: nothing is trimmed or normalised.

// Folder + "/" + name, always, even when the folder is empty or ends with "/".
inline QString joinPath(const QString& folder, const QString& name)
{
    return folder + u'/' + name;
}

// Folder + name, with a "/" between them only when the folder is not empty
// and does not already end with one.
inline QString childPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

// The path of a file the program writes into the slideshow folder. An empty
// folder text would name a file at the root of the file system: it fails
// like a folder that does not exist, with the same message.
QString slideshowFilePath(const QString& slideshowFolder, const QString& name);
