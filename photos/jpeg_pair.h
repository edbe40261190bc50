#pragma once

#include "photos/import_photo.h"
#include "photos/vips_image.h"

#include <QByteArray>
#include <QSize>
#include <QtGlobal>

#include <functional>
#include <optional>

// The photo `path` (in the file system's bytes), a JPEG whose header
// libvips read as `header`, as webJpegPair() writes it: fitted within
// doubleBox(box) and within `box`, of the sizes libvips' thumbnail gives
// (thumbnailSize()), upright, in sRGB through its ICC profile when
// `withProfile`, baseline at quality 88 with colour at half size both ways
// and no metadata. Made from one decode of its planes as stored (reduced
// as jpegReductionFor() says), luma and colour each at its own size, never
// turned into RGB: each plane is fitted by PlaneFit to the double size, and
// from those rows as they come to the size in the box, and the planes are
// encoded, converted by PlanesConversion with a profile, as their rows are
// made (PlanesJpeg) when the photo is upright as stored, or whole once turned. The decode holds the file's bytes and a few rows; the
// pictures made, heldPairBytes() of them at most.
// Nothing for a JPEG whose planes are not YCbCr at one of the usual
// samplings, a shrink libvips' thumbnail rounds in other ways, or a
// profile that cannot be read; `reserve` is called with the bytes held
// once the photo is taken, before it is decoded, and may throw.
// Throws UnreadablePhoto: "fichier illisible" for a file that cannot be
// read, "image endommagée" for a damaged JPEG or one cut short.
std::optional<WebJpegPair> planarJpegPair(const QByteArray& path, VipsImage* header, QSize box, bool withProfile,
                                          const std::function<void(qint64 heldBytes)>& reserve);

// What planarJpegPair() holds at most besides the decode itself, for
// pictures fitted within doubleBox(box): both pictures' planes, turned
// copies of them, their JPEGs and, with a profile, their conversions.
qint64 heldPairBytes(QSize box, bool withProfile);
