#include "shell/error_dialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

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
    QMessageBox box(QMessageBox::Critical, caption, shown, QMessageBox::Ok | QMessageBox::Cancel);
    // The text names the buttons "OK" and "Cancel": Qt's translations must not rename them.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() != box.button(QMessageBox::Ok))
        std::_Exit(0);
}
