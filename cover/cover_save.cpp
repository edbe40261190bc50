/*
 * Saves the cover text as index.html and then flushes its folder, in that order; the report only
 * builds text from the same two names.
 */
#include "cover/cover_save.h"

#include "folder/slideshow_folder.h"
#include "text/atomic_file.h"
#include "text/path.h"
#include "text/text_page.h"

void saveCoverPage(const QString& slideshowFolder, const QString& text)
{
    writeTextFile(slideshowFilePath(slideshowFolder, coverPageName), text);
    flushFolder(slideshowFolder);
}

QStringList coverReport(const QString& slideshowFolder)
{
    return {QStringLiteral("(*) Le diaporama construit a pour nom \"") + joinPath(slideshowFolder, coverPageName)
                + QStringLiteral("\"."),
            QString()};
}
