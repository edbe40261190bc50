#pragma once

#include <QString>
#include <QStringList>

// The names the program gives to what it writes in a slideshow folder,
// spelt here once for every room that writes, reads or sends them.

// The sub-folder of the slideshow folder that holds its images.
inline const QString imageFolderName = QStringLiteral("images_h810");

// The cover page, where the slideshow starts, in either presentation.
inline const QString coverPageName = QStringLiteral("index.html");

// The classic presentation's two pages of each image, named after its index
// from 0: "{index}-auto.html" turns to the next one by itself.
inline const QString automaticPageSuffix = QStringLiteral("-auto.html");
inline const QString manualPageSuffix = QStringLiteral("-manu.html");
QString automaticPageName(int index);
QString manualPageName(int index);

// The slideshow's record, hidden so that no list of the folder shows it and
// no page can take it for one of the slideshow's files, and the two files
// that live beside it: the lock its writers take and the import's journal.
inline const QString recordFileName = QStringLiteral(".kelvora.json");
inline const QString recordLockName = recordFileName + QStringLiteral(".lock");
inline const QString recordJournalName = recordFileName + QStringLiteral(".journal");

// The files of the modern presentation ("Visionneuse moderne") beside the
// images and the cover page, all named here so that its photo pages never
// take one of them.
// Every photo as a thumbnail, each leading to its page.
inline const QString overviewPageName = QStringLiteral("apercu.html");
// The images again at twice the size, for screens of a higher density.
inline const QString doubleImageFolderName = QStringLiteral("images_h1620");
// The overview's thumbnails, under the names of their images.
inline const QString thumbnailFolderName = QStringLiteral("vignettes");
// The script and the style sheet every page of the presentation shares.
inline const QString viewerScriptName = QStringLiteral("viewer.js");
inline const QString viewerStyleName = QStringLiteral("viewer.css");

// The image folder of a slideshow folder: folder + "/images_h810".
QString imageFolderOf(const QString& slideshowFolder);

// Creates the slideshow folder and its image folder, one level each, and
// ignores every failure (an existing folder, a missing parent, a refusal).
// An empty folder text creates nothing: no folder is made at the root.
void createSlideshowFolders(const QString& slideshowFolder);

// What the user must do by hand after Step 1, one entry per line; the ZIP
// paragraph only when the slideshow offers a ZIP file.
QStringList preparationInstructions(const QString& slideshowFolder, bool withZip);
