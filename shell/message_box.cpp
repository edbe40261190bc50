/*
 * Asks a modal two-button question and turns the button pressed into a bool; the yes/no question
 * is a fixed case of it.
 */
#include "shell/message_box.h"

#include <QPushButton>

bool twoButtonBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                  const BoxButton& accept, const BoxButton& reject, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, accept.button | reject.button, parent);
    box.button(accept.button)->setText(accept.caption);
    box.button(reject.button)->setText(reject.caption);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(reject.button);
    box.exec();
    // Compares the buttons themselves: Escape counts as a click on `reject`, so it gives false
    // like that button.
    return box.clickedButton() == box.button(accept.button);
}

bool askYesNo(QWidget* parent, const QString& text)
{
    return twoButtonBox(parent, QMessageBox::Question, QStringLiteral("Kelvora"), text,
                        {QMessageBox::Yes, QStringLiteral("Oui")}, {QMessageBox::No, QStringLiteral("Non")},
                        QMessageBox::No);
}
