/*
 * Reads, writes and lists files for tests; a file that cannot be opened throws std::runtime_error,
 * which fails the test unless caught.
 */
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QString testData(const QString& name)
{
    return QStringLiteral(KELVORA_TEST_DATA) + u'/' + name;
}

QStringList folderEntries(const QString& path)
{
    QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Name);
    // Puts "B" before "a", whatever the locale.
    names.sort(Qt::CaseSensitive);
    return names;
}

QByteArray crlfBytes(const QStringList& lines)
{
    QByteArray bytes;
    // The last line gets its ending too: "a" and "b" give 6 bytes, an empty list none.
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}
