/*
 * Generates synthetic pictures, decodes and re-encodes them with bare libjpeg and libpng, and
 * times pieces of work. floorJpeg() and floorPng() each decode to packed RGB rows and hand them to
 * fittedFloorJpeg(), which resizes, turns if asked and encodes. bareJpeg() and barePng() only
 * decode, from a mapped file, and drop the pixels. medianMs() wraps its work in timing closures
 * and leaves the repetition and the median to medianOf(). Nothing is shared between calls: each
 * one creates and destroys its own codec state.
 */
#include "bench/bench_support.h"

#include "slides/probe/preview_size.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>


// Shapes and light depend on u and v, fractions of the picture, so the scene is the same at any
// size; texture and grain depend on the pixel's own x and y. Nothing is random, so the same
// arguments give the same row. `rgb` must have room for 3 * width bytes.
void photoRow(int width, int height, int y, unsigned char* rgb)
{
    const double v = double(y) / height;
    for (int x = 0; x < width; ++x) {
        const double u = double(x) / width;
        const double light = 0.5 + 0.35 * std::sin(u * 5.1 + v * 2.3) * std::cos(v * 3.7 - u);
        const double hill = v > 0.55 + 0.1 * std::sin(u * 9.0) ? 1.0 : 0.0;
        const double disc = std::hypot(u - 0.7, v - 0.3) < 0.12 ? 1.0 : 0.0;
        const double texture = 0.08 * std::sin(x * 0.9 + std::sin(y * 0.31) * 4.0) * std::sin(y * 0.73);
        // Unsigned arithmetic, so the products wrap without undefined behaviour. Three bits of the
        // mixed hash give 0 to 7, which makes the grain run from -0.015 to about +0.012, or
        // roughly -3.8 to +3.2 levels of 255.
        const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
        const double grain = (((hash * 2654435761u) >> 24) & 7) / 255.0 - 0.015;
        // The sums can leave 0..1: the disc alone adds 0.5 to red. They are clamped before the
        // cast because converting an out-of-range double to unsigned char is undefined.
        const double r = light * (1 - hill) * 0.9 + hill * (0.25 + texture) + disc * 0.5 + grain;
        const double g = light * 0.8 * (1 - hill) + hill * (0.45 + 2 * texture) + disc * 0.4 + grain;
        const double b = (1 - hill) * (0.6 + 0.4 * v) + hill * (0.15 + texture) + grain;
        *rgb++ = static_cast<unsigned char>(std::clamp(r, 0.0, 1.0) * 255);
        *rgb++ = static_cast<unsigned char>(std::clamp(g, 0.0, 1.0) * 255);
        *rgb++ = static_cast<unsigned char>(std::clamp(b, 0.0, 1.0) * 255);
    }
}

void save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::exit(1);
}

namespace {

// Read-only view of a whole file. The mapping belongs to the QFile member, so `data` is valid only
// as long as this object lives.
struct Mapped {
    QFile file;
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    explicit Mapped(const QString& path) : file(path)
    {
        if (!file.open(QIODevice::ReadOnly))
            std::exit(1);
        size = std::size_t(file.size());
        data = file.map(0, file.size());
    }
};

// The scale the probe uses: the smallest n/8 whose output covers the preview.
unsigned previewScale(jpeg_decompress_struct& info)
{
    // Needs the header already read, since it starts from image_width and image_height. If no
    // reduction from 1/8 to 7/8 covers the preview, the loop runs out with scale_num at 8, which
    // is full size.
    const QSize preview = previewDrawSize(qint32(info.image_width), qint32(info.image_height));
    info.scale_denom = 8;
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= JDIMENSION(preview.width()) && info.output_height >= JDIMENSION(preview.height()))
            break;
    }
    return info.scale_num;
}

} // namespace

unsigned bareJpeg(const QString& path, bool fullScale)
{
    const Mapped file(path);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // libjpeg reads straight from the mapping without copying it, so `file` has to outlive the
    // decode.
    jpeg_mem_src(&info, file.data, static_cast<unsigned long>(file.size));
    jpeg_read_header(&info, TRUE);
    // The colour space and scale must be set between jpeg_read_header(), which fills in defaults,
    // and jpeg_start_decompress(), which fixes the output size.
    info.out_color_space = JCS_EXT_BGRA;
    const unsigned scale = fullScale ? 8 : previewScale(info);
    info.scale_num = scale;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t(info.output_width) * 4;
    // Below full scale, one row's buffer is overwritten by each scanline, so the decode is
    // measured without the cost of holding a picture.
    std::vector<JSAMPLE> pixels(stride * (fullScale ? info.output_height : 1));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + (fullScale ? stride * info.output_scanline : 0);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return scale;
}

unsigned barePng(const QString& path, bool wholePicture)
{
    Mapped file(path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::size_t offset = 0;
    struct Source {
        Mapped* file;
        std::size_t* offset;
    } source{&file, &offset};
    // libpng pulls its input through this callback; `offset` is the read position and moves on by
    // each requested length. `source` is a local that libpng only points to, so it must live until
    // the last row is read.
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, std::size_t length) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        std::memcpy(out, s->file->data + *s->offset, length);
        *s->offset += length;
    });
    png_read_info(png, info);
    // Together these bring any PNG layout to four 8-bit channels, which the stride of width * 4
    // relies on: palette, low-depth grey and tRNS are expanded, 16 bits cut to 8, grey made RGB.
    // The opaque 0xff is added only where there is no alpha yet. png_read_update_info() must come
    // after them to apply them.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const std::size_t stride = std::size_t(width) * 4;
    std::vector<png_byte> pixels(stride * (wholePicture ? height : 1));
    if (wholePicture) {
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = pixels.data() + stride * y;
        png_read_image(png, rows.data());
    } else {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, pixels.data(), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    // In eighths, to match bareJpeg(): a PNG is decoded here at full size.
    return 8;
}

std::vector<double> medianOf(int runs, const std::vector<std::function<double()>>& works)
{
    std::vector<std::vector<double>> times(works.size());
    // The run loop is the outer one, which is what interleaves the pieces. `runs` must be at least
    // 1, or there would be no time to take a median from.
    for (int run = -1; run < runs; ++run) // run -1 warms the cache
        for (std::size_t i = 0; i < works.size(); ++i) {
            const double ms = works[i]();
            if (run >= 0)
                times[i].push_back(ms);
        }
    std::vector<double> medians;
    for (std::vector<double>& piece : times) {
        std::sort(piece.begin(), piece.end());
        // With an even number of runs this is the upper of the two middle times: for 4 runs, index
        // 2, the third smallest.
        medians.push_back(piece[piece.size() / 2]);
    }
    return medians;
}

std::vector<double> medianMs(int runs, const std::vector<std::function<void()>>& works)
{
    std::vector<std::function<double()>> timed;
    for (const std::function<void()>& work : works)
        timed.push_back([&work] {
            const auto start = std::chrono::steady_clock::now();
            work();
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        });
    return medianOf(runs, timed);
}

namespace {

// Bilinear, in 16-bit fixed point: the cheapest filter that still looks
// at every row it lands between.
std::vector<unsigned char> bilinear(const unsigned char* rgb, int width, int height, std::size_t stride, QSize to)
{
    std::vector<unsigned char> out(std::size_t(to.width()) * to.height() * 3);
    std::vector<int> x0(std::size_t(to.width())), fx(std::size_t(to.width()));
    for (int x = 0; x < to.width(); ++x) {
        // Pixel centres are aligned, hence the two halves. Going from 4 columns to 2, x = 0 lands
        // on 0.5 and x = 1 on 2.5, each an even mix of two neighbours (fx = 128).
        const double sx = std::max(0.0, (x + 0.5) * width / to.width() - 0.5);
        // Held to the last but one column so that the right neighbour exists. At equal size, 4 to
        // 4, x = 3 gives x0 = 2 and fx = 256, all weight on the right. The weight stays within
        // 0..256 as long as the output is no wider than the input.
        x0[std::size_t(x)] = std::min(int(sx), width - 2 < 0 ? 0 : width - 2);
        fx[std::size_t(x)] = int((sx - x0[std::size_t(x)]) * 256);
    }
    // Byte distance to the right neighbour; 0 for a one-column picture, which then blends the
    // pixel with itself. `bottom` does the same for a single row.
    const int right = width > 1 ? 3 : 0;
    for (int y = 0; y < to.height(); ++y) {
        const double sy = std::max(0.0, (y + 0.5) * height / to.height() - 0.5);
        const int y0 = std::min(int(sy), std::max(0, height - 2));
        const int fy = int((sy - y0) * 256);
        const unsigned char* top = rgb + stride * std::size_t(y0);
        const unsigned char* bottom = height > 1 ? top + stride : top;
        unsigned char* o = out.data() + std::size_t(y) * to.width() * 3;
        for (int x = 0; x < to.width(); ++x) {
            const int a = x0[std::size_t(x)] * 3, f = fx[std::size_t(x)];
            for (int c = 0; c < 3; ++c) {
                // The weights add up to 256 across and 256 down, so the result is scaled by 65536;
                // adding 1 << 15 rounds to nearest before the shift. The largest sum, 255 * 65536
                // + 32768, fits in an int.
                const int t = top[a + c] * (256 - f) + top[a + right + c] * f;
                const int b = bottom[a + c] * (256 - f) + bottom[a + right + c] * f;
                *o++ = static_cast<unsigned char>((t * (256 - fy) + b * fy + (1 << 15)) >> 16);
            }
        }
    }
    return out;
}

// A quarter turn clockwise of `size` RGB pixels.
std::vector<unsigned char> turnedRight(const std::vector<unsigned char>& rgb, QSize size)
{
    std::vector<unsigned char> out(rgb.size());
    const int w = size.width(), h = size.height();
    // The output is h wide and w high: pixel (x, y) goes to row x, column h - 1 - y. In a 3 x 2
    // picture the top left pixel lands at row 0, column 1, the top right.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(out.data() + (std::size_t(x) * h + std::size_t(h - 1 - y)) * 3,
                        rgb.data() + (std::size_t(y) * w + x) * 3, 3);
    return out;
}

} // namespace

QByteArray fittedFloorJpeg(const unsigned char* rgb, int width, int height, std::size_t stride, QSize box, bool turned)
{
    // The pixels are still on their side here, so the box is laid on its side too: 1200 x 810
    // becomes 810 x 1200. Resizing before turning leaves fewer pixels to turn when the picture
    // shrinks.
    QSize to = fittedSize({width, height}, turned ? box.transposed() : box);
    std::vector<unsigned char> pixels = bilinear(rgb, width, height, stride, to);
    if (turned) {
        pixels = turnedRight(pixels, to);
        // turnedRight() takes the size before the turn; the encoder below needs the one after it.
        to.transpose();
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates and grows its own with malloc. `data` and `size` are
    // final only after jpeg_finish_compress(), and the buffer is ours to free once copied.
    jpeg_mem_dest(&info, &data, &size);
    info.image_width = JDIMENSION(to.width());
    info.image_height = JDIMENSION(to.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space and resets the other parameters, so quality and optimize_coding have to
    // be set after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 88, TRUE);
    info.optimize_coding = FALSE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + std::size_t(info.next_scanline) * to.width() * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::free(data);
    return bytes;
}

QByteArray floorJpeg(const QByteArray& jpeg, QSize box, bool turned)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    const QSize fitted = fittedSize({int(info.image_width), int(info.image_height)}, turned ? box.transposed() : box);
    info.scale_denom = 8;
    // For 6000 x 4000 and a fitted size of 1200 x 800, 1/8 gives 750 x 500, too small, and 2/8
    // gives 1500 x 1000, which covers it, so the loop stops at 2. The chosen scale stays in `info`
    // for the decode.
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= JDIMENSION(fitted.width()) && info.output_height >= JDIMENSION(fitted.height()))
            break;
    }
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t(info.output_width) * 3;
    std::vector<JSAMPLE> pixels(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    const int width = int(info.output_width), height = int(info.output_height);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return fittedFloorJpeg(pixels.data(), width, height, stride, box, turned);
}

QByteArray floorPng(const QByteArray& png, QSize box)
{
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(reader);
    struct Source {
        const QByteArray* bytes;
        std::size_t offset;
    } source{&png, 0};
    png_set_read_fn(reader, &source, [](png_structp p, png_bytep out, std::size_t length) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        std::memcpy(out, s->bytes->constData() + s->offset, length);
        s->offset += length;
    });
    png_read_info(reader, info);
    png_set_expand(reader);
    png_set_strip_16(reader);
    // Alpha is dropped, not blended over a background, so transparent pixels keep their stored
    // colour and each pixel takes the 3 bytes that the stride assumes.
    png_set_strip_alpha(reader);
    png_set_gray_to_rgb(reader);
    png_read_update_info(reader, info);
    const png_uint_32 width = png_get_image_width(reader, info), height = png_get_image_height(reader, info);
    const std::size_t stride = std::size_t(width) * 3;
    std::vector<png_byte> pixels(stride * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.data() + stride * y;
    // Takes pointers to all the rows at once because an interlaced PNG is filled in over several
    // passes.
    png_read_image(reader, rows.data());
    png_destroy_read_struct(&reader, &info, nullptr);
    return fittedFloorJpeg(pixels.data(), int(width), int(height), stride, box);
}
