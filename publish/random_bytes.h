#pragma once

#include <QByteArray>

// `size` bytes from the system's cryptographically secure generator: for
// what no one may guess, a login's secret or a name's salt.
QByteArray randomBytes(qsizetype size);
