#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// Up to `length` bytes of a TIFF structure from `offset`: fewer, or none,
// past its end.
using TiffBytes = std::function<QByteArray(qint64 offset, qint64 length)>;

// Whether a TIFF structure (a TIFF file, or the EXIF block of a photo,
// which is one) holds a GPS position: a GPS directory with both a latitude
// and a longitude. Offsets are followed only within what `read` returns, so
// any bytes give an answer.
bool tiffHasGpsPosition(const TiffBytes& read);
