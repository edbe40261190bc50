#pragma once

#include <QString>
#include <QStringList>

#include <span>
#include <utility>

// A multi-line text box seen as a list of lines: the text split at line
// breaks, where a final break ends the last line instead of starting an
// empty one. "a\nb\n" and "a\nb" are both the lines a, b; "" has no line and
// "\n" has one empty line.
QStringList linesOf(const QString& text);

// The text of a list of lines: each line followed by a line break.
QString textOf(const QStringList& lines);

// `text` with the lines at the given positions replaced, as a template's
// fields are written in: a position past the end of the text is left out,
// so no line is ever added, and the text keeps or lacks its final line
// break as it did.
QString withLinesReplaced(const QString& text, std::span<const std::pair<qsizetype, QString>> replacements);
