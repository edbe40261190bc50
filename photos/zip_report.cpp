/*
 * Builds the report lines with one multi-argument arg() call, so that a "%2" inside a path is not
 * substituted.
 */
#include "photos/zip_report.h"

#include "text/path.h"

QStringList zipReport(const QString& slideshowFolder, const QString& zipName, const OriginalsZip& zip)
{
    return {QStringLiteral("(*) Fichier ZIP créé: \"%1\" (%2 photos, dont %3 avec une position GPS).")
                .arg(joinPath(slideshowFolder, zipName), QString::number(zip.photos), QString::number(zip.withGps)),
            QString()};
}
