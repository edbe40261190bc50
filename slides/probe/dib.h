#pragma once

#include "slides/probe/decoders.h"

#include <QString>
#include <QtGui/qrgb.h>

#include <array>
#include <optional>

// The device-independent bitmap that BMP files and icon images share, as
// Microsoft defines it: the info header in each of its versions (core 12,
// info 40, V2 52, V3 56, V4 108, V5 124 bytes), the colour masks, the colour
// table and the rows of pixels.

// What a damaged bitmap fails with, in the words of the file kind holding it.
struct DibMessages {
    QString invalid;     // a header cut short or contradicting itself
    QString unsupported; // a header version, depth or compression not decoded here
};

enum class DibCompression { none, rle8, rle4, bitfields };

struct DibHeader {
    qint32 width = 0;
    qint32 height = 0; // rows stored; the sign the file gives it is in topDown
    bool topDown = false;
    int bitCount = 0;
    DibCompression compression = DibCompression::none;
    std::array<quint32, 4> masks{}; // red, green, blue, alpha of 16- and 32-bit pixels
    std::array<QRgb, 256> palette{}; // entries the file does not hold are opaque black
    quint64 end = 0; // after header, masks and colour table: where a packed bitmap's pixels start
};

// Reads the header at `offset` of `data`, with its masks and colour table.
DibHeader readDibHeader(const Input& data, quint64 offset, const DibMessages& messages);

// The depth a bitmap header at the start of `image` declares, nothing else checked.
std::optional<int> peekDibBitCount(const Input& image);

// Bytes in one stored row of `width` pixels of `bitCount` bits (rows are padded to 4 bytes).
quint64 dibRowBytes(qint32 width, int bitCount);

// The picture of header.width x header.height pixels stored at `pixels` in
// `data`, reduced to its preview; one wider than maxDecodedWidth fails.
// Rows past the end of the data stay blank. The rows are read in the
// order they are stored, each through one row of bytes (at most 4 MiB at
// the widest) and one row of pixels (as much), whatever the height.
// `andMask`: where an icon's 1-bit transparency rows start, when it has them.
Picture decodeDibPicture(const Input& data, quint64 pixels, const DibHeader& header,
                         std::optional<quint64> andMask = std::nullopt);
