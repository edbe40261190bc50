#include "shell/combo.h"

#include <QComboBox>
#include <QLineEdit>

QComboBox* makeOptionCombo(QWidget* parent, const QStringList& items, int index)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr); // a typed text stays as typed
    combo->addItems(items);
    setSelectionIndex(combo, index);
    return combo;
}

int selectionIndex(const QComboBox* combo)
{
    return combo->findText(combo->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void setSelectionIndex(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    combo->setEditText(index >= 0 ? combo->itemText(index) : QString());
    combo->lineEdit()->setCursorPosition(0); // a text wider than the box shows its beginning
}
