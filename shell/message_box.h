#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// One of Qt's standard buttons under the program's own caption.
struct BoxButton {
    QMessageBox::StandardButton button;
    QString caption;
};

// Shows a modal box with two of Qt's standard buttons, captioned by the
// program whatever language Qt's translations speak, since the program's
// texts name them. Escape and closing the box press `reject`. True when
// `accept` was pressed.
bool twoButtonBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                  const BoxButton& accept, const BoxButton& reject, QMessageBox::StandardButton defaultButton);

// A question of the program's, answered "Oui" or "Non"; "Non" is the
// default, and Escape and closing the box say it too.
bool askYesNo(QWidget* parent, const QString& text);
