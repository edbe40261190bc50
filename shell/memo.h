#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;

// A multi-line text box's text exactly as it stands, every line break as
// "\n". (QPlainTextEdit::toPlainText() would turn no-break spaces into
// ordinary ones.)
QString memoText(const QPlainTextEdit* memo);
// The box seen as a list of lines.
QStringList memoLines(const QPlainTextEdit* memo);
// Appends lines after whatever the box holds, each on a line of its own.
void appendLines(QPlainTextEdit* memo, const QStringList& lines);
