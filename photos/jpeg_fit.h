#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>
#include <vector>

// The size libvips' thumbnail gives a JPEG of `stored` pixels fitted within
// `box` once upright (`turned`: stored on its side), never enlarged, in the
// stored axes, so that the import's pictures keep their sizes: its shrink
// taken from the JPEG's reduced decode (by 2, 4 or 8 for shrinks of 4, 8 or
// 16 and more, each side rounded down), each side then rounded to the
// nearest pixel. Shrinks of 32 and more, which libvips rounds in other ways
// too, are no photo's.
QSize thumbnailSize(QSize stored, bool turned, QSize box);

// The largest power-of-two DCT reduction (8 for 1/8, or 1) at which a JPEG
// of `stored` pixels still leaves the Lanczos filter at least 1.5 to reduce
// by each way to `fit`: below that the DCT's reduction shows through.
unsigned jpegReductionFor(QSize stored, QSize fit);

// The JPEG at `path` (in the file system's bytes) decoded by libjpeg at
// jpegReductionFor() its size, then fitted to `fit` (in the stored axes,
// no larger than the picture) by LanczosFit: three bytes a pixel, row after
// row. The reduced decode costs little more than reading the file, and
// coordinates go through the true scale, so that the partial block of an
// odd side lands where it belongs. Nothing when the JPEG is neither colour
// (YCbCr or RGB) nor grey.
// Throws UnreadablePhoto: "fichier illisible" for a file that cannot be
// read, "image endommagée" for a damaged JPEG or one cut short.
std::optional<std::vector<unsigned char>> fittedJpeg(const QByteArray& path, QSize fit);
