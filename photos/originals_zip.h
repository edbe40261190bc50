#pragma once

#include "record/slideshow_record.h"

#include <QString>

#include <functional>

// Throws Error "Nom de fichier ZIP invalide: "{name}"" unless `name` is a
// plain file name ending in ".zip", in any case: not empty, no "/" or "\",
// not "." or "..". Any other name could be that of one of the originals.
void checkZipName(const QString& name);

struct OriginalsZip {
    int photos = 0;         // packed, or that were to be packed when cancelled
    int withGps = 0;        // of them, carrying a GPS position
    bool cancelled = false; // nothing was written
    FileStamp written;      // the archive, taken before it took its name; none when not written
};

// Packs the photos of `originalsFolder`, the set and order of
// listOriginals(), into "{slideshowFolder}/{zipName}": each under its own
// name, byte for byte, stored without compression, with its date. The
// archive is written beside the target under a hidden name and renamed over
// it, so a failure or a cancel leaves no partial file and an earlier archive
// as it was. Only `replaceable` is replaced, the file that had the name
// when the archive was asked for (none when none had it), whatever it
// holds: the caller asks the user first when it is not the program's
// (zipNameTakenByAnotherFile()). A file that takes the name meanwhile stays.
// `progress(done, count)` follows its steps, two a photo: each photo is
// first read for its GPS position, then packed (count is twice the photos);
// `cancelled()` is polled throughout, and once it returns true the archive
// is abandoned. Either may be empty. Callable from any thread.
// Throws Error, with nothing written:
// - "Nom de fichier ZIP invalide: "{zipName}"" for a name checkZipName()
//   refuses, or one that names one of the originals (through a link or a
//   second name);
// - "Unable to create file "{path}"" for an empty slideshow folder, or one
//   that is missing or not writable, or when another file than
//   `replaceable` has the name once the archive is written;
// - "Aucune photo à importer dans "{originalsFolder}"" when it has no photo;
// - "Unable to open file "{path}"" for an original that cannot be read;
// - "Stream write error" when writing fails.
OriginalsZip zipOriginals(const QString& originalsFolder, const QString& slideshowFolder, const QString& zipName,
                          const FileStamp& replaceable, const std::function<void(int done, int count)>& progress,
                          const std::function<bool()>& cancelled);

// Whether "{slideshowFolder}/{zipName}" holds a file the program did not
// write: anything there but the archive `record` holds under that name, as
// it was written. Creating the ZIP would replace it.
bool zipNameTakenByAnotherFile(const QString& slideshowFolder, const QString& zipName, const SlideshowRecord& record);
