#pragma once

#include <QString>
#include <QStringList>

// The lines the import appends to the report of Step 1.

// A photo that was skipped: `      Photo ignorée: "{name}" ({reason}).`
QString skippedPhotoLine(const QString& name, const QString& reason);

// After the import: `Importation terminée: {K} photos dans "{DIR}/images_h810".`
// and an empty line.
QStringList importDoneLines(const QString& slideshowFolder, int imported);

// A folder of originals without any photo:
// `Aucune photo à importer dans "{SRC}".` and an empty line.
QStringList noPhotoLines(const QString& originalsFolder);

// No slideshow folder chosen, so nothing was written:
// `Choisir d'abord le dossier du diaporama.`
QStringList noSlideshowFolderLines();
