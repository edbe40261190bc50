#pragma once

// Draws plain pictures and writes them as JPEG and PNG with libjpeg and
// libpng, for the tests and benchmarks. Rows come from a callback, so that
// large pictures are written without being held.
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>
#include <png.h>

// A picture of one colour.
inline QImage solid(QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A picture whose left half is `left` and right half `right`, a column
// more on the right when the width is odd.
inline QImage halves(QSize size, QRgb left, QRgb right)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, x < size.width() / 2 ? left : right);
    return image;
}

struct JpegOptions {
    // JCS_RGB, JCS_GRAYSCALE, or JCS_CMYK or JCS_YCCK (written the Adobe
    // way: inks inverted); the rows are CMYK for both of these.
    J_COLOR_SPACE space = JCS_RGB;
    bool progressive = false;
    int quality = 90;
};

// `row(y, samples)` fills one row of 3, 1 or 4 samples a pixel, as `space` says.
inline QByteArray writeJpeg(int width, int height, const std::function<void(int, JSAMPLE*)>& row,
                            const JpegOptions& options = {})
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = options.space == JCS_RGB ? 3 : options.space == JCS_GRAYSCALE ? 1 : 4;
    info.in_color_space = options.space == JCS_YCCK ? JCS_CMYK : options.space;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, options.space == JCS_RGB ? JCS_YCbCr : options.space);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> samples(std::size_t(width) * std::size_t(info.input_components));
    JSAMPROW rows[] = {samples.data()};
    for (int y = 0; y < height; ++y) {
        row(y, samples.data());
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// A QImage as JPEG rows of `options.space`.
inline QByteArray writeJpeg(const QImage& image, const JpegOptions& options = {})
{
    return writeJpeg(
        image.width(), image.height(),
        [&](int y, JSAMPLE* out) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
                if (options.space == JCS_GRAYSCALE) {
                    *out++ = JSAMPLE(qGray(pixel));
                } else if (options.space == JCS_CMYK || options.space == JCS_YCCK) {
                    // Inverted inks: 255 - ink, so that r = c * k / 255.
                    const int k = std::max({r, g, b});
                    *out++ = JSAMPLE(k ? r * 255 / k : 0);
                    *out++ = JSAMPLE(k ? g * 255 / k : 0);
                    *out++ = JSAMPLE(k ? b * 255 / k : 0);
                    *out++ = JSAMPLE(k);
                } else {
                    *out++ = JSAMPLE(r);
                    *out++ = JSAMPLE(g);
                    *out++ = JSAMPLE(b);
                }
            }
        },
        options);
}

struct PngOptions {
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;    // tRNS of a palette picture
    const png_color_16* transparent = nullptr; // tRNS of a grey or RGB picture
    int compression = 6;
};

// `row(y, samples)` fills one row: one byte a sample below 16 bits (libpng
// packs 1, 2 and 4 bits), two bytes big-endian at 16.
inline QByteArray writePng(int width, int height, const std::function<void(int, png_bytep)>& row,
                           const PngOptions& options = {})
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QByteArray bytes;
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, std::size_t length) {
            static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(length));
        },
        nullptr);
    png_set_compression_level(png, options.compression);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), options.bitDepth, options.colourType,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    if (!options.palette.empty())
        png_set_PLTE(png, info, options.palette.data(), int(options.palette.size()));
    if (!options.paletteAlpha.empty() || options.transparent)
        png_set_tRNS(png, info, options.paletteAlpha.empty() ? nullptr : options.paletteAlpha.data(),
                     int(options.paletteAlpha.size()), options.transparent);
    png_write_info(png, info);
    if (options.bitDepth < 8)
        png_set_packing(png);
    const int passes = png_set_interlace_handling(png);
    const int channels = png_get_channels(png, info);
    std::vector<png_byte> samples(std::size_t(width) * std::size_t(channels) * (options.bitDepth == 16 ? 2 : 1));
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            row(y, samples.data());
            png_write_row(png, samples.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// A QImage as an 8-bit RGB or RGBA PNG.
inline QByteArray writePng(const QImage& image, bool alpha = false)
{
    PngOptions options;
    options.colourType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    return writePng(
        image.width(), image.height(),
        [&](int y, png_bytep out) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                *out++ = png_byte(qRed(pixel));
                *out++ = png_byte(qGreen(pixel));
                *out++ = png_byte(qBlue(pixel));
                if (alpha)
                    *out++ = png_byte(qAlpha(pixel));
            }
        },
        options);
}

// Saves `image` at `path`: as PNG when the name ends with ".png", in any
// case, else as JPEG. False when the file cannot be written.
[[nodiscard]] inline bool saveImage(const QString& path, const QImage& image)
{
    const QByteArray bytes = path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ? writePng(image)
                                                                                         : writeJpeg(image);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}
