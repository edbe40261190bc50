#include "cover/cover_save.h"

#include "text/atomic_file.h"
#include "text/path.h"
#include "text/text_page.h"

namespace {

const QString coverName = QStringLiteral("index.html");

} // namespace

void saveCoverPage(const QString& slideshowFolder, const QString& text)
{
    writeTextFile(slideshowFilePath(slideshowFolder, coverName), text);
    flushFolder(slideshowFolder);
}

QStringList coverReport(const QString& slideshowFolder)
{
    return {QStringLiteral("(*) Le diaporama construit a pour nom \"") + joinPath(slideshowFolder, coverName)
                + QStringLiteral("\"."),
            QString()};
}
