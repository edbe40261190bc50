#pragma once

#include "photos/vips_image.h"

#include <QByteArray>

// A picture file opened for its header alone: kind, size, metadata; no
// pixel is decoded.
// Throws UnreadablePhoto with the reason the import report gives:
// "fichier illisible", "format d'image non reconnu" or "image endommagée".
// `path` is in the file system's bytes.
VipsImagePtr openPictureHeader(const QByteArray& path);

// Whether libvips reads the picture whose header is `header` as a JPEG.
bool isJpegHeader(VipsImage* header);
