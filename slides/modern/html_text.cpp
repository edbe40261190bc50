/*
 * Turns plain text into HTML or a URL segment; both caption functions escape through
 * htmlEscaped().
 */
#include "slides/modern/html_text.h"

#include <QRegularExpression>
#include <QUrl>

QString htmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString captionAsHtml(const QString& caption)
{
    // The two-character line end is tried first, so it gives one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // Escaped before the breaks go in, or their own brackets would be escaped too.
    return htmlEscaped(caption).replace(lineBreak, QStringLiteral("<br>"));
}

QString captionOnOneLine(const QString& caption)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    return htmlEscaped(QString(caption).replace(lineBreaks, QStringLiteral(" ")).trimmed());
}

QString urlPathSegment(const QString& name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}
