#pragma once

#include "record/slideshow_record.h"

#include <QMap>
#include <QString>

// The photo pages and thumbnails a modern run wrote, by path below the
// slideshow folder, each with its stamp taken before it took its name.
using WrittenFiles = QMap<QString, FileStamp>;

// Notes `written` in the record of `slideshowFolder` (SlideshowRecord::
// modernFiles), creating the record if need be. After a run that wrote
// every page (`complete`), the pages and thumbnails the record names
// besides, those of photos no longer in the list, are removed when each is
// still the very file the program wrote, and forgotten either way: one
// changed or replaced since is the user's, and stays. A record that cannot
// be read is left as it is, and every file with it: nothing is then known
// to be the program's.
// Throws the errors of updateRecord() but UnreadableRecord.
void keepModernFiles(const QString& slideshowFolder, const WrittenFiles& written, bool complete);
