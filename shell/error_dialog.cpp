/*
 * Completes an error message and passes it either to the installed hook or to a modal box. The
 * hook receives the carriage returns unchanged and control then returns to the caller; only the
 * box can lead to the end of the process.
 */
#include "shell/error_dialog.h"

#include "shell/message_box.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdlib>

namespace {

ErrorDialogHook& hook()
{
    static ErrorDialogHook instance;
    return instance;
}

} // namespace

QString errorDialogText(const QString& message)
{
    QString text = message;
    // "Disk full" becomes "Disk full.", while "Disk full." stays as it is.
    if (!text.endsWith(u'.'))
        text += u'.';
    return text + QStringLiteral("\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program.");
}

void setErrorDialogHook(ErrorDialogHook newHook)
{
    hook() = std::move(newHook);
}

void showDefaultError(const QString& message)
{
    const QString text = errorDialogText(message);
    if (hook()) {
        hook()(text);
        return;
    }
    const QString caption = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // Qt's labels break lines at "\n", not at a lone carriage return.
    QString shown = text;
    shown.replace(u'\r', u'\n');
    if (!twoButtonBox(nullptr, QMessageBox::Critical, caption, shown, {QMessageBox::Ok, QStringLiteral("OK")},
                      {QMessageBox::Cancel, QStringLiteral("Cancel")}, QMessageBox::Ok))
        std::_Exit(0);
}
