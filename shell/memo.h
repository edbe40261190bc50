#pragma once

#include <QStringList>

class QPlainTextEdit;

// A multi-line text box used as a list of lines.
QStringList memoLines(const QPlainTextEdit* memo);
// Appends lines after whatever the box holds, each on a line of its own.
void appendLines(QPlainTextEdit* memo, const QStringList& lines);
