/*
 * Binds window-wide shortcuts that move a tab widget's current index one step.
 */
#include "shell/tab_keys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>

namespace {

void addShortcut(QWidget* window, const QKeySequence& keys, QTabWidget* tabs, int step)
{
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    // With `tabs` as context, the connection ends when the tab widget is destroyed.
    QObject::connect(shortcut, &QShortcut::activated, tabs, [tabs, step] {
        const int count = tabs->count();
        // Adding `count` avoids a negative remainder: with 4 tabs, back from 0 gives (0 - 1 + 4) %
        // 4 = 3.
        tabs->setCurrentIndex((tabs->currentIndex() + step + count) % count);
    });
}

} // namespace

void addTabSwitchKeys(QWidget* window, QTabWidget* tabs)
{
    addShortcut(window, QKeySequence(Qt::CTRL | Qt::Key_Tab), tabs, 1);
    // Shift+Tab arrives as Backtab; both spellings are registered.
    addShortcut(window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), tabs, -1);
    addShortcut(window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), tabs, -1);
}
