#pragma once

#include <QStringList>

class QComboBox;
class QWidget;

// An option combo: the user picks an item or types a text, which is never
// added to the items.
QComboBox* makeOptionCombo(QWidget* parent, const QStringList& items, int index);

// The index of the item whose text equals the combo's text exactly; -1 for
// a typed text that is no item.
int selectionIndex(const QComboBox* combo);

// Selects an item by index (the text follows), or clears the text for -1.
// Emits none of the signals that mean a change by the user.
void setSelectionIndex(QComboBox* combo, int index);
