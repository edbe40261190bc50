/*
 * Builds the closing advice as a list of French text lines, with the paths filled in from the
 * slideshow folder. Each item ends with an empty string, which leaves a blank line after it.
 */
#include "slides/slide_report.h"

#include "folder/slideshow_folder.h"
#include "text/path.h"

QStringList slideReport(const QString& slideshowFolder, bool withComments)
{
    QStringList lines;
    // Adds three lines ahead of the five that are always there.
    if (withComments) {
        // The "x" stands for any image number.
        lines << QStringLiteral("(*) Avec éditeur HTML (par exemple, \"NVU\", \"KompoZer\", ...), éditer les fichiers")
              << QStringLiteral("      \"") + joinPath(slideshowFolder, u'x' + manualPageSuffix)
                     + QStringLiteral("\" pour insérer des commentaires dans la colonne de droite.")
              << QString();
    }
    // The + operators bind tighter than <<, so each joined text enters the list as one line.
    lines << QStringLiteral("(*) Tester le diaporama \"") + joinPath(slideshowFolder, coverPageName)
                 + QStringLiteral("\".")
          << QString()
          << QStringLiteral("(*) Avec un gestionnaire FTP, télécharger sur le site distant le dossier")
          << QStringLiteral("      \"") + slideshowFolder + QStringLiteral("\".") << QString();
    return lines;
}
