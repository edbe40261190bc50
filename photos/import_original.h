#pragma once

#include "photos/import_plan.h"
#include "record/slideshow_record.h"

#include <QString>

#include <functional>
#include <optional>

// What became of one photo.
struct ImportedPhoto {
    QString skippedLine; // the report line of a photo that was skipped, or empty
    std::optional<ImportedImage> image; // the image written, as the record has it
};

// Converts the photo at `index` of a prepared import (a kept or skipped one
// costs nothing). Callable from any thread. The image is written under a
// hidden name, noted in the record's journal with its stamp and the caption
// its original carries (taken unless the image has one already: the user's,
// or one kept from an earlier import), and only then given its name, which
// it never takes from a file that has it meanwhile: so whenever the program
// stops, the image under that name is the import's exactly when the record
// says so. `cancelled` is polled while the photo waits for its memory, and
// may be empty.
// In the modern presentation the photo is also written at twice the
// density, from the same decode, and the smaller image reduced from it;
// that image is written the same way, noted with the other, and takes its
// name only after it, and only when no file has it: a file of that name the
// import did not write stays, and the photo is imported without it. A kept
// photo whose image at twice the density is missing gets one.
// Throws FileWriteError for an image folder or a record that cannot be
// written or a full disk, which stops the import, and DecodeCancelled; any
// other failure skips the photo.
ImportedPhoto importOriginal(const PhotoImport& import, int index, const std::function<bool()>& cancelled = {});
