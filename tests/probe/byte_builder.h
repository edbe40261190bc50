#pragma once

// Picture files built byte by byte, so that a fixture can be written inline
// with a comment on each field, and what the decoders' tests share.
#include "tests/support/qt_printers.h"
#include "tests/support/error_of.h"
#include "slides/probe/decoders.h"
#include "text/error.h"

#include <QByteArray>
#include <QImage>

#include <initializer_list>
#include <ostream>
#include <string_view>

class ByteBuilder {
public:
    ByteBuilder& u8(unsigned value) { return put(value, 1, false); }
    ByteBuilder& u16le(unsigned value) { return put(value, 2, false); }
    ByteBuilder& u32le(quint32 value) { return put(value, 4, false); }
    ByteBuilder& i32le(qint32 value) { return put(quint32(value), 4, false); }
    ByteBuilder& u16be(unsigned value) { return put(value, 2, true); }
    ByteBuilder& u32be(quint32 value) { return put(value, 4, true); }
    ByteBuilder& text(std::string_view text)
    {
        bytes_.append(text.data(), qsizetype(text.size()));
        return *this;
    }
    ByteBuilder& bytes(const QByteArray& bytes)
    {
        bytes_ += bytes;
        return *this;
    }
    ByteBuilder& fill(qsizetype count, char byte = 0)
    {
        bytes_.append(count, byte);
        return *this;
    }

    qsizetype size() const { return bytes_.size(); }
    const QByteArray& result() const { return bytes_; }
    operator QByteArray() const { return bytes_; }

private:
    ByteBuilder& put(quint32 value, int count, bool bigEndian)
    {
        for (int i = 0; i < count; ++i)
            bytes_.append(char(value >> 8 * (bigEndian ? count - 1 - i : i)));
        return *this;
    }

    QByteArray bytes_;
};

inline Bytes bytesOf(const QByteArray& data)
{
    return Bytes(reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size()));
}

// What a decoder (or a function of an Input that calls one) makes of a file held in memory.
template <typename Decode>
Picture decodeBytes(Decode decode, const QByteArray& file)
{
    const MemorySource source(bytesOf(file));
    return decode(Input(source));
}

// The message a decoder fails with, or an empty text when it succeeds.
template <typename Decode>
QString failureOf(Decode decode, const QByteArray& file)
{
    return errorOf([&] { decodeBytes(decode, file); });
}

// A small picture given row by row, top row first.
inline QImage pictureOf(int width, int height, std::initializer_list<QRgb> pixels)
{
    QImage image(width, height, QImage::Format_ARGB32);
    const QRgb* pixel = pixels.begin();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixel == pixels.end() ? 0 : *pixel++);
    return image;
}

// The pixels as the preview holds them: a fully transparent pixel is 0.
inline QImage asPreview(const QImage& picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 0)
                image.setPixel(x, y, 0);
    return image;
}

// Failed comparisons show the pixels, not the object's bytes.
inline void PrintTo(const QImage& image, std::ostream* out)
{
    *out << image.width() << " x " << image.height() << " format " << int(image.format()) << ':';
    for (int y = 0; y < image.height() && y < 8; ++y) {
        *out << "\n   ";
        for (int x = 0; x < image.width() && x < 8; ++x)
            *out << ' ' << std::hex << image.pixel(x, y) << std::dec;
    }
}
