#pragma once

#include <QString>

// Whether a photo file carries a GPS position in its metadata: the EXIF
// block of a JPEG, PNG, WebP or HEIF picture, or the tags of a TIFF file.
// A file that cannot be read carries none.
bool hasGpsPosition(const QString& path);
