#pragma once

#include <QString>
#include <QStringList>

// The sub-folder of the slideshow folder that holds its images.
inline const QString imageFolderName = QStringLiteral("images_h810");

// The image folder of a slideshow folder: folder + "/images_h810".
QString imageFolderOf(const QString& slideshowFolder);

// Creates the slideshow folder and its image folder, one level each, and
// ignores every failure (an existing folder, a missing parent, a refusal).
// An empty folder text creates nothing: no folder is made at the root.
void createSlideshowFolders(const QString& slideshowFolder);

// What the user must do by hand after Step 1, one entry per line; the ZIP
// paragraph only when the slideshow offers a ZIP file.
QStringList preparationInstructions(const QString& slideshowFolder, bool withZip);
