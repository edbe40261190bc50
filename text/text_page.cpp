/*
 * Encodes text in memory as UTF-8 with CR LF line breaks, then passes the finished bytes to
 * replaceFile in one call.
 */
#include "text/text_page.h"

#include "text/atomic_file.h"

QByteArray textPageBytes(const QStringList& lines)
{
    QByteArray bytes;
    qsizetype size = 0;
    // Exact for ASCII; "é" counts one but takes two bytes, so the array may still grow.
    for (const QString& line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

void writeTextPage(const QString& path, const QStringList& lines)
{
    replaceFile(path, textPageBytes(lines));
}

void writeTextFile(const QString& path, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace("\n", "\r\n");
    replaceFile(path, bytes);
}
