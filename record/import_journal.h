#pragma once

#include "record/slideshow_record.h"

#include <QByteArray>
#include <QString>

// What the import notes of each image it converts, the moment before the
// image takes its name, so that a crash at any instant leaves the record
// knowing every image the import put in place, and only those, by their
// stamps. Rewriting the whole record for each image would cost in
// proportion to the slideshow; a line added to "{DIR}/.kelvora.json.journal"
// costs the same whatever its size. readRecord() counts the lines,
// updateRecord() folds them into the record and removes the journal.

// Adds to the journal, under the record's lock, `image` as the entry of
// `name` and `caption` as that image's caption unless it has one.
// Throws FileWriteError "Unable to create file "{DIR}/.kelvora.json"" when
// the journal cannot be written.
void noteImportedImage(const QString& slideshowFolder, const QString& name, const ImportedImage& image,
                       const QString& caption);

// The journal of a slideshow folder as it is now; empty when it has none.
QByteArray readJournal(const QString& slideshowFolder);

// Applies the lines of `journal` to `record`. A line the program does not
// read (the last, cut short by a crash) is left out: it only loses the
// program an image, which is then the user's.
void applyJournal(const QByteArray& journal, SlideshowRecord& record);

// Once the record holds what the journal noted.
void removeJournal(const QString& slideshowFolder);
