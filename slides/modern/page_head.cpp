#include "slides/modern/page_head.h"

#include "folder/slideshow_folder.h"
#include "text/html_text.h"

QStringList pageHead(const QString& title, const QString& shareTags)
{
    QStringList lines{
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html lang=\"fr\">"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta charset=\"utf-8\">"),
        QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
        QStringLiteral("<title>") + htmlEscaped(title) + QStringLiteral("</title>"),
        QStringLiteral("<meta name=\"robots\" content=\"noindex, nofollow\">"),
    };
    if (!shareTags.isEmpty())
        lines << shareTags;
    lines << QStringLiteral("<link rel=\"stylesheet\" href=\"") + viewerStyleName + QStringLiteral("\">");
    // A classic deferred script: a module would not run from file://.
    lines << QStringLiteral("<script src=\"") + viewerScriptName + QStringLiteral("\" defer></script>")
          << QStringLiteral("</head>");
    return lines;
}
