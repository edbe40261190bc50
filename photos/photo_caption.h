#pragma once

#include <QByteArray>
#include <QString>

// The caption of the photo at `path` (in the file system's bytes), the first
// that is not empty in this order:
// - a text file beside it with the same stem and the extension ".txt" (or
//   ".TXT"), UTF-8, or Latin-1 when it is no UTF-8; its first 64 KiB only;
// - XMP dc:description: the x-default alternative, or else a French one
//   ("fr", "fr-CH", "fr-FR"...);
// - IPTC Caption-Abstract (2:120), in the coded character set 1:90 names
//   (ESC % G: UTF-8); without one, UTF-8 when the bytes are UTF-8, else
//   Latin-1;
// - EXIF ImageDescription;
// - EXIF UserComment, by its character code: ASCII, UNICODE (UCS-2 in the
//   EXIF block's byte order), JIS or undefined;
// - Windows XPComment (UCS-2 little-endian, up to its NUL).
// Texts lose the white space and NULs around them; the line breaks inside
// are kept, CR LF and CR becoming LF; a text longer than
// `maxCaptionLength` is cut there. Camera boilerplate is no caption: the
// next source is tried. An empty text when there is no caption or the file
// cannot be read. Never throws; safe to call from several threads at once.
QString photoCaption(const QByteArray& path);

inline constexpr qsizetype maxCaptionLength = 10000;

// Whether a text is what cameras and photo managers write in a caption
// field by themselves ("OLYMPUS DIGITAL CAMERA", "SONY DSC", a "DCIM\100..."
// folder name, a colour label...), or nothing but white space and NULs:
// not a caption. Compared without regard to case, after trimming.
bool isBoilerplateCaption(const QString& text);
