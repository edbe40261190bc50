#include "cover/cover_save.h"

#include "text/error.h"
#include "text/path.h"
#include "text/text_page.h"

namespace {

QString coverPath(const QString& slideshowFolder)
{
    return joinPath(slideshowFolder, QStringLiteral("index.html"));
}

} // namespace

void saveCoverPage(const QString& slideshowFolder, const QString& text)
{
    const QString path = coverPath(slideshowFolder);
    if (slideshowFolder.isEmpty())
        throw unableToCreateFile(path);
    writeTextFile(path, text);
}

QStringList coverReport(const QString& slideshowFolder)
{
    return {QStringLiteral("(*) Le diaporama construit a pour nom \"") + coverPath(slideshowFolder)
                + QStringLiteral("\"."),
            QString()};
}
