#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A text page's bytes: each line as UTF-8 followed by CR LF, no byte order
// mark, nothing after the last line break; no line gives no byte.
QByteArray textPageBytes(const QStringList& lines);
// Test seam: the tests of the page texts write their pages here. The file
// is replaced atomically (see replaceFile), so a failure leaves any
// previous file as it was.
// Throws Error "Unable to create file "<path>"" or "Stream write error".
void writeTextPage(const QString& path, const QStringList& lines);

// Writes the text of a text box the same way: every "\n" becomes CR LF and
// the text is written as it stands, so a text without a final line break
// gives a file without one.
void writeTextFile(const QString& path, const QString& text);
