#pragma once

class QTabWidget;
class QWidget;

// Ctrl+Tab and Ctrl+Shift+Tab switch to the next and previous tab from
// anywhere in the window, wrapping around.
void addTabSwitchKeys(QWidget* window, QTabWidget* tabs);
