#pragma once

#include <QString>
#include <QStringList>

#include "photos/originals_zip.h"

// The lines the import appends to the report of Step 1, and the ZIP to the
// report of Step 4.

// A photo that was skipped: `      Photo ignorée: "{name}" ({reason}).`
QString skippedPhotoLine(const QString& name, const QString& reason);

// The reasons of a photo skipped because a file, or a folder, the import
// did not write has its name.
inline const QString nameClashReason = QStringLiteral("un fichier du même nom existe déjà");
inline const QString folderClashReason = QStringLiteral("un dossier du même nom existe déjà");

// After the import: `Importation terminée: {K} photos dans "{DIR}/images_h810".`
// and an empty line.
QStringList importDoneLines(const QString& slideshowFolder, int imported);

// A folder of originals without any photo:
// `Aucune photo à importer dans "{SRC}".` and an empty line.
QStringList noPhotoLines(const QString& originalsFolder);

// A folder of originals that is the image folder itself, so nothing was
// written: `Le dossier des photos originales ne peut pas être le dossier des
// images du diaporama: "{SRC}".` and an empty line.
QStringList originalsInImageFolderLines(const QString& originalsFolder);

// No slideshow folder chosen, so nothing was written:
// `Choisir d'abord le dossier du diaporama.`
QStringList noSlideshowFolderLines();

// Once the ZIP of the originals is written: `(*) Fichier ZIP créé:
// "{DIR}/{ZIPNAME}" ({K} photos, dont {G} avec une position GPS).` and an
// empty line.
QStringList zipReport(const QString& slideshowFolder, const QString& zipName, const OriginalsZip& zip);
