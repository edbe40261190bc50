#pragma once

#include <QString>
#include <QStringList>

// A multi-line text box seen as a list of lines: the text split at line
// breaks, where a final break ends the last line instead of starting an
// empty one. "a\nb\n" and "a\nb" are both the lines a, b; "" has no line and
// "\n" has one empty line.
QStringList linesOf(const QString& text);

// The text of a list of lines: each line followed by a line break.
QString textOf(const QStringList& lines);
