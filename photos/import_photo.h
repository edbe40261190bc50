#pragma once

#include "photos/memory_budget.h"
#include "photos/vips_image.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>

// The box an imported photo must fit in: 1200 x 810, or 810 x 810 when
// the slideshow has a column for comments beside the picture.
inline QSize importBox(bool withComments)
{
    return withComments ? QSize(810, 810) : QSize(1200, 810);
}

// The box of the same photo for screens of twice the density: twice the
// box each way (2400 x 1620, or 1620 x 1620).
inline QSize doubleBox(QSize box)
{
    return box * 2;
}

// The photo `source` (in the file system's bytes) as a JPEG for the web:
// turned upright by its EXIF orientation, fitted within `box` and never
// enlarged, its colours converted to sRGB from its ICC profile (one that
// does not fit its pixels is ignored), transparency put on black, baseline,
// quality 88, and no metadata at all (no EXIF, GPS, XMP, IPTC, comment or
// ICC profile). The source is only read. Safe to call from several threads
// at once, one picture each.
// The decode first waits for its estimated memory (decodeCost()) in
// `budget`, shared by the import's workers; `cancelled` is polled while it
// waits (it may be empty).
// Throws UnreadablePhoto with a short reason for a photo that cannot be
// read, such as "image endommagée" or "image trop grande: …" (past
// maxPhotoPixels, or needing more than the whole budget), and
// DecodeCancelled when the job is cancelled while the photo waits.
QByteArray webJpeg(const QByteArray& source, QSize box, DecodeBudget& budget, const std::function<bool()>& cancelled);

// A seam for the callers outside the import, which has a budget of its own
// in each plan: the tests, the benchmark and the fuzz target convert with
// these two. The budget they share, of defaultDecodeBudget() bytes.
DecodeBudget& processDecodeBudget();

// webJpeg() with processDecodeBudget() and no cancel.
QByteArray webJpeg(const QByteArray& source, QSize box);

// The picture webJpeg() encodes, upright, fitted and in sRGB, as libvips'
// thumbnail makes it in one pass that decodes at a reduced scale only for
// reductions of 4 or more: the yardstick of the quality of webJpeg(), with
// no budget and no cancel; in memory, to be read as often as need be.
// Throws UnreadablePhoto.
VipsImagePtr thumbnailPicture(const QByteArray& source, QSize box);

// `picture` (8-bit sRGB) as the import encodes it: baseline, at `quality`
// (88 for the import), no metadata at all.
QByteArray baselineJpeg(VipsImage* picture, int quality = 88);

// A photo at two densities from one decode.
struct WebJpegPair {
    QByteArray single; // fitted within the box
    QByteArray twice;  // fitted within doubleBox() of it
};

// The photo as webJpeg() writes it, fitted within doubleBox(box) and
// within `box`, from one decode: a second decode of a camera's photo would
// cost as much as the first. Both have the sizes webJpeg() gives in their
// boxes and its quality, not its bytes. A JPEG in YCbCr goes through
// planarJpegPair(); any other photo is fitted once in the double box,
// held in memory and reduced from there. Its share of `budget` also counts
// what is held (heldPairBytes(), or fittedPictureCost()). Throws as
// webJpeg().
WebJpegPair webJpegPair(const QByteArray& source, QSize box, DecodeBudget& budget,
                        const std::function<bool()>& cancelled);
