#pragma once

#include <QString>
#include <QStringList>

// The modern presentation names each photo's page after its image, not its
// position, so that a link to a photo keeps showing that photo after photos
// are inserted, removed or renumbered.

// The page file name of each image of `imageNames` (the image list, in its
// order), "chateau-d-ete.html" for "004-Château d'été.jpg": the name without
// its extension and without the import's number ("004-": as many digits as
// the list's count has, three at least), its accents folded, in lower-case ASCII letters and digits, every
// other run of characters one "-", at most 60 characters; "photo" when
// nothing is left. Such a name means the same on every file system and in
// every URL, unencoded.
// Names are unique: an image whose name an earlier image of the list has,
// or which another file of the slideshow folder has (the cover, the
// overview, a classic page "12-auto.html", a name Windows reserves such as
// "con"), takes the first free "-2", "-3"… after it; a suffix never takes the
// name an image has by itself. So inserting or removing an image changes no
// other image's page, but for images of the same name after it.
QStringList photoPageNames(const QStringList& imageNames);

// The page's name without ".html": the overview's anchor of its thumbnail.
QString photoAnchor(const QString& pageName);
