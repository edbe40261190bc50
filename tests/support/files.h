#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Small file helpers shared by the tests.
QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
// A file of tests/data, by its name there.
QString testData(const QString& name);
// The entries of a folder, sorted by code point, hidden ones included.
QStringList folderEntries(const QString& path);
// Lines joined with CR LF after each: the bytes of a text page.
QByteArray crlfBytes(const QStringList& lines);
