/*
 * Builds the import's report lines as finished French text, quotes and indentation included, for
 * the caller to append.
 */
#include "photos/import_report.h"

#include "folder/slideshow_folder.h"

QString skippedPhotoLine(const QString& name, const QString& reason)
{
    // One arg() call fills in both values, so a "%2" inside a file name stays as it is.
    return QStringLiteral("      Photo ignorée: \"%1\" (%2).").arg(name, reason);
}

QStringList importDoneLines(const QString& slideshowFolder, int imported)
{
    return {QStringLiteral("Importation terminée: %1 photos dans \"%2\".").arg(QString::number(imported), imageFolderOf(slideshowFolder)),
            QString()};
}

QStringList noPhotoLines(const QString& originalsFolder)
{
    return {QStringLiteral("Aucune photo à importer dans \"%1\".").arg(originalsFolder), QString()};
}

QStringList noSlideshowFolderLines()
{
    return {QStringLiteral("Choisir d'abord le dossier du diaporama.")};
}
