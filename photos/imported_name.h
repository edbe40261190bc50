#pragma once

#include <QString>

// The name of the photo at `index` (from 0) of `count` once imported:
// "{NNN}-{stem}.jpg", NNN its position from 001, zero-padded to at least 3
// digits and to the digits of `count`, stem the original's name without
// its extension. Code point order of the names is therefore the import
// order, for any count, and the original stays recognisable.
QString importedName(int index, int count, const QString& original);
