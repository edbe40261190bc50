#pragma once

#include <QString>

#include <functional>

// The default error dialog: every error a handler raises ends up here.

// The dialog's text for an error message: the message, a full stop unless
// it already ends with one, then the two fixed sentences separated by
// carriage returns.
QString errorDialogText(const QString& message);

// Shows the modal dialog (error icon, caption = the executable's name
// without extension, OK as default, Cancel). OK returns to the caller;
// Cancel, Escape or closing the dialog end the process at once with exit
// code 0.
void showDefaultError(const QString& message);

// Tests replace the modal dialog by a recorder of the text it would show;
// an empty hook restores the dialog.
using ErrorDialogHook = std::function<void(const QString& text)>;
void setErrorDialogHook(ErrorDialogHook hook);
