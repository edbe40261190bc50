#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// The box an imported photo must fit in: 1200 x 810, or 810 x 810 when
// the slideshow has a column for comments beside the picture.
inline QSize importBox(bool withComments)
{
    return withComments ? QSize(810, 810) : QSize(1200, 810);
}

// The photo `source` as a JPEG for the web: turned upright by its EXIF
// orientation, fitted within `box` and never enlarged, its colours
// converted to sRGB from its ICC profile, transparency put on black,
// baseline, quality 88, and no metadata at all (no EXIF, GPS, XMP, IPTC,
// comment or ICC profile). The source is only read. Safe to call from
// several threads at once, one picture each.
// Throws UnreadablePhoto with a short reason for a photo that cannot be
// read, such as "image endommagée" or "image trop grande: …".
QByteArray webJpeg(const QString& source, QSize box);

// webJpeg() written at `target`, which is replaced atomically.
// Throws UnreadablePhoto as webJpeg() does, and the errors of replaceFile()
// for a target that cannot be written.
void importPhoto(const QString& source, const QString& target, QSize box);
