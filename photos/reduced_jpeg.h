#pragma once

#include "photos/vips_image.h"

#include <QByteArray>
#include <QSize>

#include <memory>

class ProfileConversion;
#include <optional>

// Whether `header` is a JPEG's whose size in `box` thumbnailSize() gives as
// libvips' thumbnail does, as the import's own JPEG paths need.
bool isFittedAsLibvipsDoes(VipsImage* header, QSize box);

// The photo `source`, a JPEG whose header libvips read as `header`, fitted
// within `box` from libjpeg's own reduced decode (fittedJpeg()), turned
// upright by its EXIF orientation, and converted to sRGB through its ICC
// profile when `withProfile`: the picture libvips' thumbnail makes of it,
// of the same size and quality, at little more than the cost of that
// decode, in memory. Nothing for a picture fittedJpeg() does not take, or
// a grey one with a profile of its own, which libvips converts in grey.
// Throws UnreadablePhoto as fittedJpeg().
std::optional<VipsImagePtr> reducedJpegPicture(const QByteArray& source, VipsImage* header, QSize box,
                                               bool withProfile);

// The upright size of reducedJpegPicture() in `box`, libvips' thumbnail's
// size for that JPEG.
QSize reducedJpegSize(VipsImage* header, QSize box);

// libvips' own sRGB ICC profile, the one photos are converted to: empty
// when libvips cannot give it.
const QByteArray& srgbProfile();

// The conversion from the ICC profile `profile` to srgbProfile(), eight-bit
// RGB in and out, as reducedJpegPicture() converts with it; null when a
// profile cannot be read. Safe to use from several threads at once.
std::shared_ptr<const ProfileConversion> conversionToSrgb(const QByteArray& profile);
