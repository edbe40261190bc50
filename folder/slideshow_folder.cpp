/*
 * Builds the names and paths of a slideshow's pages and folders, creates the two folders and
 * composes the French instructions for the user. Page names come without a folder, so callers join
 * them to one. Folder creation and instructions both go through imageFolderOf, so the user is told
 * to copy images into the very folder that was created.
 */
#include "folder/slideshow_folder.h"

#include "text/path.h"

#include <QDir>

QString automaticPageName(int index)
{
    // The index is not padded: 0 gives 0-auto.html and 12 gives 12-auto.html.
    return QString::number(index) + automaticPageSuffix;
}

QString manualPageName(int index)
{
    return QString::number(index) + manualPageSuffix;
}

QString imageFolderOf(const QString& slideshowFolder)
{
    return joinPath(slideshowFolder, imageFolderName);
}

void createSlideshowFolders(const QString& slideshowFolder)
{
    if (slideshowFolder.isEmpty())
        return;
    // mkdir makes a single level, so the outer folder has to come before the image folder inside
    // it.
    QDir().mkdir(slideshowFolder);
    QDir().mkdir(imageFolderOf(slideshowFolder));
}

QStringList preparationInstructions(const QString& slideshowFolder, bool withZip)
{
    const QString indent(6, u' ');
    QStringList lines{
        QStringLiteral("1.1 FACULTATIF: Renommer les images du diaporama"),
        indent + QStringLiteral("de manière à ce que à l'ordre lexicographique corresponde à l'ordre de passage souhaité,"),
        indent + QStringLiteral("avec Windows, avec \"Sequavo\", ou avec n'importe quel utilitaire."),
        QString(),
        QStringLiteral("1.2 Avec un logiciel pour redimensionner les images, par exemple avec \"VSO Images Resizer\","),
        indent + QStringLiteral("copier les images dans le dossier"),
        indent + u'"' + imageFolderOf(slideshowFolder) + u'"',
        indent + QStringLiteral("pour un diaporama: en dimensions maximales 1200 x 810;"),
        indent + QStringLiteral("pour une narration: en dimensions maximales 810 x 810."),
        QString(),
    };
    if (withZip) {
        lines << QStringLiteral("1.3 Avec un logiciel de compression, créer un fichier ZIP contenant toutes les photos du diaporama")
              << indent + QStringLiteral("en qualité maximale (à la résolution de l'appareil photographique) et le copier dans le dossier")
              << indent + u'"' + slideshowFolder + QStringLiteral("\".")
              << QString();
    }
    // Added last in both cases, so it follows step 1.2 or the ZIP paragraph.
    lines << QStringLiteral("Pour continuer, cliquer sur l'onglet \"Etape 2\".") << QString();
    return lines;
}
