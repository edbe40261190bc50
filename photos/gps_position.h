#pragma once

#include <QByteArray>

// Whether a photo file carries a GPS position in its metadata: the EXIF
// block or the XMP packet of a JPEG, PNG, WebP or HEIF picture, or the tags
// or XMP packet of a TIFF file. `path` is in the file system's bytes. A file
// that cannot be read carries none.
bool hasGpsPosition(const QByteArray& path);

// Whether an XMP packet gives a position: a latitude and a longitude of
// EXIF's GPS properties, written as attributes or as elements.
bool xmpHasGpsPosition(const QByteArray& xmp);
