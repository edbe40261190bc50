/*
 * Turns plain names and captions into HTML text or a URL segment; both caption functions escape
 * through htmlEscaped().
 */
#include "text/html_text.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// Only ASCII counts, so "é" is left to percent-encoding and becomes %C3%A9.
bool isUnreserved(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-'
        || u == u'.' || u == u'_' || u == u'~';
}

} // namespace

QString htmlEscaped(const QString& text)
{
    const auto isMarkup = [](QChar c) { return c == u'&' || c == u'<' || c == u'>' || c == u'"'; };
    if (std::none_of(text.begin(), text.end(), isMarkup))
        return text;
    return text.toHtmlEscaped();
}

QString captionAsHtml(const QString& caption)
{
    // Escaping comes first, or the <br> tags would be escaped too.
    QString text = htmlEscaped(caption);
    // CR LF goes before the lone CR, or one break would become two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    return text.replace(u'\n', QLatin1String("<br>"));
}

QString captionOnOneLine(const QString& caption)
{
    // A run of breaks becomes one space: "a\r\n\r\nb" gives "a b".
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    return htmlEscaped(QString(caption).replace(lineBreaks, QStringLiteral(" ")).trimmed());
}

QString urlPathSegment(const QString& name)
{
    if (std::all_of(name.begin(), name.end(), isUnreserved))
        return name;
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}
