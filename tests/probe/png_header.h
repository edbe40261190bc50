#pragma once

// Edits of a PNG's header chunk that keep its CRC right, so that the
// decoder reads the edited header rather than stopping at its CRC.
#include <QByteArray>

#include <zlib.h>

// The offsets of the header chunk's fields and of its CRC in a PNG file.
constexpr qsizetype ihdrData = 16, ihdrCrc = ihdrData + 13;

inline QByteArray fixIhdrCrc(QByteArray png)
{
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[ihdrCrc + i] = char(crc >> (24 - 8 * i));
    return png;
}

inline QByteArray withIhdrByte(QByteArray png, qsizetype field, int value)
{
    png[ihdrData + field] = char(value);
    return fixIhdrCrc(png);
}

inline QByteArray withIhdrSize(QByteArray png, quint32 width, quint32 height)
{
    for (int i = 0; i < 4; ++i) {
        png[ihdrData + i] = char(width >> (24 - 8 * i));
        png[ihdrData + 4 + i] = char(height >> (24 - 8 * i));
    }
    return fixIhdrCrc(png);
}
