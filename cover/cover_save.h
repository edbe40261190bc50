#pragma once

#include <QString>
#include <QStringList>

// Writes the cover page box's text, as it stands, to index.html in the
// slideshow folder: every line break becomes CR LF, and a text whose final
// break was deleted gives a file without one. An empty folder text names no
// folder: it fails like a folder that does not exist instead of writing at
// the root of the file system.
// Throws Error "Unable to create file "<path>"" or "Stream write error".
void saveCoverPage(const QString& slideshowFolder, const QString& text);

// The report lines naming the saved cover page: the file, then an empty line.
QStringList coverReport(const QString& slideshowFolder);
