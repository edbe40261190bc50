/*
 * Splits text into lines and joins lines into text; withLinesReplaced() does both and keeps a
 * missing final break missing.
 */
#include "text/lines.h"

QStringList linesOf(const QString& text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    // split() makes "a\n" into "a" and ""; the empty piece after the final break is no line.
    if (text.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}

QString textOf(const QStringList& lines)
{
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 1;
    QString text;
    text.reserve(size);
    for (const QString& line : lines) {
        text += line;
        text += u'\n';
    }
    return text;
}

QString withLinesReplaced(const QString& text, std::span<const std::pair<qsizetype, QString>> replacements)
{
    QStringList lines = linesOf(text);
    for (const auto& [index, line] : replacements) {
        // An index past the last line is passed over.
        if (index < lines.size())
            lines[index] = line;
    }
    QString updated = textOf(lines);
    if (!text.endsWith(u'\n'))
        updated.chop(1);
    return updated;
}
