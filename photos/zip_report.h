#pragma once

#include "photos/originals_zip.h"

#include <QString>
#include <QStringList>

// The lines appended to the report of Step 2 once the ZIP of the originals
// is written: `(*) Fichier ZIP créé: "{DIR}/{ZIPNAME}" ({K} photos, dont {G}
// avec une position GPS).` and an empty line.
QStringList zipReport(const QString& slideshowFolder, const QString& zipName, const OriginalsZip& zip);
