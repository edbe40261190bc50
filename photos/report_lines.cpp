/*
 * Fills French message templates with names and counts and returns them as strings, leaving it to
 * the caller to put them in a report.
 */
#include "photos/report_lines.h"

#include "folder/slideshow_folder.h"
#include "text/path.h"

QString skippedPhotoLine(const QString& name, const QString& reason)
{
    // Both values go in through one arg() call, which replaces in a single pass: a photo named
    // "a%2.jpg" keeps its "%2" instead of receiving the reason.
    return QStringLiteral("      Photo ignorée: \"%1\" (%2).").arg(name, reason);
}

QStringList importDoneLines(const QString& slideshowFolder, int imported)
{
    // The count is made a string first so that it can share one arg() call with the folder.
    return {QStringLiteral("Importation terminée: %1 photos dans \"%2\".").arg(QString::number(imported), imageFolderOf(slideshowFolder)),
            QString()};
}

QStringList noPhotoLines(const QString& originalsFolder)
{
    return {QStringLiteral("Aucune photo à importer dans \"%1\".").arg(originalsFolder), QString()};
}

QStringList originalsInImageFolderLines(const QString& originalsFolder)
{
    return {QStringLiteral("Le dossier des photos originales ne peut pas être le dossier des images du diaporama: \"%1\".")
                .arg(originalsFolder),
            QString()};
}

QStringList noSlideshowFolderLines()
{
    return {QStringLiteral("Choisir d'abord le dossier du diaporama.")};
}

QStringList zipReport(const QString& slideshowFolder, const QString& zipName, const OriginalsZip& zip)
{
    return {QStringLiteral("(*) Fichier ZIP créé: \"%1\" (%2 photos, dont %3 avec une position GPS).")
                .arg(joinPath(slideshowFolder, zipName), QString::number(zip.photos), QString::number(zip.withGps)),
            QString()};
}
