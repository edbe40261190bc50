#pragma once

#include <QStringList>

// The fixed texts of the tabs "Aide" and "A propos", one entry per line.
QStringList helpLines();
QStringList aboutLines();
