#pragma once

#include <QString>

// The display time to write into the automatic pages: the typed text, exactly
// as typed, when a browser reads it as a refresh delay (leading spaces and
// tabs, then decimal digits only, at most 255 characters, a value that fits
// a signed 32-bit integer); otherwise "5".
QString checkedDisplayTime(const QString& typed);
