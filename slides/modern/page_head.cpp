#include "slides/modern/page_head.h"

#include "folder/slideshow_folder.h"
#include "text/html_text.h"

QStringList pageHead(const QString& title, const QString& shareTags, const QString& inlineScript)
{
    QStringList lines{
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html lang=\"fr\">"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta charset=\"utf-8\">"),
        QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
    };
    if (!inlineScript.isEmpty())
        lines << inlineScript;
    lines << QStringLiteral("<title>") + htmlEscaped(title) + QStringLiteral("</title>")
          << QStringLiteral("<meta name=\"robots\" content=\"noindex, nofollow\">")
          // No icon: without one named, the browser asks the web host's root
          // for favicon.ico, and where there is none it logs an error each page.
          << QStringLiteral("<link rel=\"icon\" href=\"data:,\">");
    if (!shareTags.isEmpty())
        lines << shareTags;
    lines << QStringLiteral("<link rel=\"stylesheet\" href=\"") + viewerStyleName + QStringLiteral("\">");
    // A classic deferred script: a module would not run from file://.
    lines << QStringLiteral("<script src=\"") + viewerScriptName + QStringLiteral("\" defer></script>")
          << QStringLiteral("</head>");
    return lines;
}
