#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// What the probe learns of one picture file: its pixel size and a preview
// already reduced to the size the preview view draws it at.
struct Picture {
    qint32 width = 0;
    qint32 height = 0;
    QImage preview; // null for an empty picture, and for one previewOf() makes from `reduced`
    // A JPEG probed with a reduced size: the picture reduced to that size,
    // from which previewOf() makes the preview only once it is to be
    // drawn. A run hands the view pictures faster than it paints them, so
    // most are never drawn.
    QImage reduced;
};

// The picture's preview: its own, or made now from its reduced picture,
// which is never smaller.
QImage previewOf(const Picture& picture);

class PictureFile;

// The size a picture of width x height pixels is to be reduced to, besides
// its preview: never larger than the picture, nor smaller than its preview,
// which is made from it.
using ReducedSize = QSize (*)(int width, int height);

// Opens, identifies by extension and decodes the picture file at `path`.
// Throws Error with the message the user must see: "Unable to open file
// "<path>"", "Unknown picture extension", "Wrong image format" or the
// decoder's own message. Any thread may probe, several at once.
Picture probePicture(const QString& path);

// Probes as probePicture() does and, when the picture is a JPEG, reduces it
// to `size` into Picture::reduced from the same decoding, at the smallest
// scale that covers that size, leaving its preview to previewOf(). For any
// other kind Picture::reduced stays null.
Picture probePicture(const QString& path, ReducedSize size);

// What probePicture does once the file is open. The file may have shrunk
// or been rewritten since: what is still there is read as a truncated
// file, never past its end.
Picture probeOpenFile(const PictureFile& file);
