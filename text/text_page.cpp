#include "text/text_page.h"

#include "text/error.h"

#include <QSaveFile>

namespace {

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw unableToCreateFile(path);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw Error(QStringLiteral("Stream write error"));
    }
    if (!file.commit()) {
        // The data is flushed at commit: a full disk shows here as a write
        // error, a refused rename as a file that could not be created.
        if (file.error() == QFileDevice::RenameError)
            throw unableToCreateFile(path);
        throw Error(QStringLiteral("Stream write error"));
    }
}

} // namespace

void writeTextPage(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    writeAtomically(path, bytes);
}

void writeTextFile(const QString& path, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace("\n", "\r\n");
    writeAtomically(path, bytes);
}
