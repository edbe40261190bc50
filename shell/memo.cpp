#include "shell/memo.h"

#include "text/lines.h"

#include <QPlainTextEdit>
#include <QTextCursor>

QStringList memoLines(const QPlainTextEdit* memo)
{
    return linesOf(memo->toPlainText());
}

void appendLines(QPlainTextEdit* memo, const QStringList& lines)
{
    // Inserted at the end rather than by resetting the whole text, so the
    // cost does not grow with what the box already holds.
    const QString text = memo->toPlainText();
    const bool openLine = !text.isEmpty() && !text.endsWith(u'\n');
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText((openLine ? QStringLiteral("\n") : QString()) + textOf(lines));
}
