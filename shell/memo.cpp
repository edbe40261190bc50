#include "shell/memo.h"

#include "text/lines.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

QString memoText(const QPlainTextEdit* memo)
{
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

QStringList memoLines(const QPlainTextEdit* memo)
{
    return linesOf(memoText(memo));
}

void appendLines(QPlainTextEdit* memo, const QStringList& lines)
{
    // Inserted at the end rather than by resetting the whole text, so the
    // cost does not grow with what the box already holds.
    const QTextDocument* document = memo->document();
    const int characters = document->characterCount(); // the text plus a final paragraph separator
    const bool openLine = characters > 1 && document->characterAt(characters - 2) != QChar::ParagraphSeparator;
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText((openLine ? QStringLiteral("\n") : QString()) + textOf(lines));
}
