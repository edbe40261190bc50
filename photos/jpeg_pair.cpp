// The functions holding a setjmp are kept to C, as photos/jpeg_failure.h says.
#include "photos/jpeg_pair.h"

#include "photos/file_bytes.h"
#include "photos/jpeg_failure.h"
#include "photos/jpeg_fit.h"
#include "photos/picture_header.h"
#include "photos/plane_fit.h"
#include "photos/planes_rgb.h"
#include "photos/profile_conversion.h"
#include "photos/reduced_jpeg.h"
#include "photos/unreadable_photo.h"
#include "photos/upright_pixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int quality = 88;
constexpr int planeCount = 3;

struct Decoding {
    jpeg_decompress_struct info{};
    JpegFailure failure;
    QByteArray bytes;
    bool created = false;
    ~Decoding()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

struct Encoding {
    jpeg_compress_struct info{};
    JpegFailure failure;
    unsigned char* data = nullptr;
    unsigned long size = 0;
    bool created = false;
    ~Encoding()
    {
        if (created)
            jpeg_destroy_compress(&info);
        std::free(data);
    }
};

// Luma with colour at the same size or at half size either way or both:
// what cameras, phones and editors write.
bool planarSampling(const jpeg_decompress_struct& info)
{
    if (info.num_components != planeCount || info.jpeg_color_space != JCS_YCbCr)
        return false;
    const jpeg_component_info* components = info.comp_info;
    for (int c = 1; c < planeCount; ++c)
        if (components[c].h_samp_factor != 1 || components[c].v_samp_factor != 1)
            return false;
    const int h = components[0].h_samp_factor, v = components[0].v_samp_factor;
    return (h == 1 || h == 2) && (v == 1 || v == 2);
}

bool readHeader(Decoding& decoding, bool& taken)
{
    jpeg_decompress_struct& info = decoding.info;
    if (setjmp(decoding.failure.jump))
        return false;
    jpeg_create_decompress(&info);
    decoding.created = true;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(decoding.bytes.constData()),
                 static_cast<unsigned long>(decoding.bytes.size()));
    jpeg_read_header(&info, TRUE);
    taken = planarSampling(info);
    return true;
}

// One stored plane fitted to the double size, and its rows, as they come,
// to the size in the box when that is smaller.
struct PlaneFits {
    PlaneFit twice;
    std::unique_ptr<PlaneFit> single;
    int forwarded = 0;
};

void feed(PlaneFits& fits, const unsigned char* row)
{
    fits.twice.addRow(row);
    if (fits.single)
        for (; fits.forwarded < fits.twice.rowsMade(); ++fits.forwarded)
            fits.single->addRow(fits.twice.row(fits.forwarded));
}

// Decodes every plane as stored into `fits`, one row of MCUs at a time
// through `rows`.
bool decodePlanes(Decoding& decoding, JSAMPIMAGE rows, PlaneFits* fits)
{
    jpeg_decompress_struct& info = decoding.info;
    if (setjmp(decoding.failure.jump))
        return false;
    info.raw_data_out = TRUE;
    jpeg_start_decompress(&info);
    const JDIMENSION lines = JDIMENSION(info.max_v_samp_factor * DCTSIZE);
    for (JDIMENSION first = 0; info.output_scanline < info.output_height; first += lines) {
        if (jpeg_read_raw_data(&info, rows, lines) == 0)
            return false;
        for (int c = 0; c < planeCount; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            const JDIMENSION height = JDIMENSION(component.v_samp_factor * DCTSIZE);
            const JDIMENSION top = first / lines * height;
            for (JDIMENSION i = 0; i < height && top + i < component.downsampled_height; ++i)
                feed(fits[c], rows[c][i]);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

// One plane of a picture: `size` samples, row after row.
struct Plane {
    QSize size;
    std::vector<unsigned char> samples;
};

// A picture as the JPEG stores it: luma, then the blue and red colour
// differences at half size both ways.
using Planes = std::array<Plane, planeCount>;

QSize colourSize(QSize luma)
{
    return {(luma.width() + 1) / 2, (luma.height() + 1) / 2};
}

// Where the colour samples of a picture `size` pixels large are to be
// centred, in colour samples from where a JPEG centres them, so that they
// stand where a JPEG centres them once the EXIF `orientation` turned the
// picture upright: an odd side that the turn reverses ends on a colour
// sample covering one pixel, which the turn puts first.
QPointF colourShift(QSize size, int orientation)
{
    const bool acrossReversed = orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
    const bool downReversed = orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
    return {acrossReversed && size.width() % 2 != 0 ? -0.5 : 0.0, downReversed && size.height() % 2 != 0 ? -0.5 : 0.0};
}

void beginEncoding(Encoding& encoding, QSize size, J_COLOR_SPACE space)
{
    jpeg_compress_struct& info = encoding.info;
    jpeg_create_compress(&info);
    encoding.created = true;
    jpeg_mem_dest(&info, &encoding.data, &encoding.size);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = planeCount;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = FALSE;
    info.write_JFIF_header = FALSE;
}

// Encodes `planes` as they are, one row of MCUs at a time through `rows`,
// each row `padded[c]` samples long: the samples past a plane's right or
// bottom edge repeat its last ones.
bool encodePlanes(Encoding& encoding, const Planes& planes, JSAMPIMAGE rows, const int* padded)
{
    jpeg_compress_struct& info = encoding.info;
    if (setjmp(encoding.failure.jump))
        return false;
    beginEncoding(encoding, planes[0].size, JCS_YCbCr);
    info.raw_data_in = TRUE;
    jpeg_start_compress(&info, TRUE);
    const JDIMENSION lines = JDIMENSION(info.max_v_samp_factor * DCTSIZE);
    for (JDIMENSION first = 0; info.next_scanline < info.image_height; first += lines) {
        for (int c = 0; c < planeCount; ++c) {
            const Plane& plane = planes[std::size_t(c)];
            const int height = info.comp_info[c].v_samp_factor * DCTSIZE;
            const int top = int(first / lines) * height;
            for (int i = 0; i < height; ++i) {
                const int y = std::min(top + i, plane.size.height() - 1);
                const unsigned char* row = plane.samples.data() + std::size_t(y) * std::size_t(plane.size.width());
                std::memcpy(rows[c][i], row, std::size_t(plane.size.width()));
                std::memset(rows[c][i] + plane.size.width(), row[plane.size.width() - 1],
                            std::size_t(padded[c] - plane.size.width()));
            }
        }
        jpeg_write_raw_data(&info, rows, lines);
    }
    jpeg_finish_compress(&info);
    return true;
}

// Encodes `planes` in sRGB, a row at a time: each row turned into RGB in
// `row` and converted by `toSrgb` as libjpeg takes it.
bool encodeConverted(Encoding& encoding, const Planes& planes, const ProfileConversion& toSrgb, unsigned char* row)
{
    jpeg_compress_struct& info = encoding.info;
    if (setjmp(encoding.failure.jump))
        return false;
    const QSize size = planes[0].size;
    beginEncoding(encoding, size, JCS_RGB);
    jpeg_start_compress(&info, TRUE);
    const std::size_t colourWidth = std::size_t(planes[1].size.width());
    while (info.next_scanline < info.image_height) {
        const std::size_t y = info.next_scanline;
        rgbRowOfPlanes(planes[0].samples.data() + y * std::size_t(size.width()),
                       planes[1].samples.data() + y / 2 * colourWidth,
                       planes[2].samples.data() + y / 2 * colourWidth, size.width(), row);
        toSrgb.convert(row, std::size_t(size.width()));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

QByteArray bytesOf(const Encoding& encoding)
{
    return QByteArray(reinterpret_cast<const char*>(encoding.data), qsizetype(encoding.size));
}

QByteArray planesJpeg(const Planes& planes)
{
    std::array<std::vector<unsigned char>, planeCount> storage;
    std::array<std::vector<JSAMPROW>, planeCount> pointers;
    JSAMPARRAY rows[planeCount];
    int padded[planeCount];
    for (std::size_t c = 0; c < planeCount; ++c) {
        // Luma in blocks of 16 x 16 pixels, colour in blocks of 8 x 8 at half size.
        const int height = c == 0 ? 2 * DCTSIZE : DCTSIZE;
        padded[c] = (planes[c].size.width() + DCTSIZE - 1) / DCTSIZE * DCTSIZE;
        storage[c].resize(std::size_t(padded[c]) * std::size_t(height));
        for (int i = 0; i < height; ++i)
            pointers[c].push_back(storage[c].data() + std::size_t(i) * std::size_t(padded[c]));
        rows[c] = pointers[c].data();
    }
    Encoding encoding;
    catchJpegFailures(reinterpret_cast<j_common_ptr>(&encoding.info), encoding.failure);
    if (!encodePlanes(encoding, planes, rows, padded))
        throw damagedJpeg();
    return bytesOf(encoding);
}

using SrgbConversion = std::shared_ptr<const ProfileConversion>;

// The JPEG of `planes`, upright, converted by `toSrgb` when there is one.
QByteArray pictureJpeg(Planes planes, int orientation, const SrgbConversion& toSrgb)
{
    if (orientation > 1)
        for (Plane& plane : planes)
            plane.size = turnUpright(plane.samples, plane.size, 1, orientation);
    if (!toSrgb)
        return planesJpeg(planes);
    std::vector<unsigned char> row(std::size_t(planes[0].size.width()) * 3);
    Encoding encoding;
    catchJpegFailures(reinterpret_cast<j_common_ptr>(&encoding.info), encoding.failure);
    if (!encodeConverted(encoding, planes, *toSrgb, row.data()))
        throw damagedJpeg();
    return bytesOf(encoding);
}

Planes planesOf(std::vector<PlaneFits>& fits, bool single)
{
    Planes planes;
    for (std::size_t c = 0; c < planeCount; ++c) {
        PlaneFit& fit = single ? *fits[c].single : fits[c].twice;
        planes[c] = {fit.size(), std::move(fit.samples())};
    }
    return planes;
}

} // namespace

qint64 heldPairBytes(QSize box, bool withProfile)
{
    const qint64 twice = qint64(doubleBox(box).width()) * doubleBox(box).height();
    const qint64 single = qint64(box.width()) * box.height();
    // Both pictures' planes (a byte and a half a pixel), the largest plane
    // turned beside them, and a JPEG of at most a byte a pixel; with a
    // profile, a row in RGB.
    return (twice + single) * 3 / 2 + twice + twice + (withProfile ? doubleBox(box).width() * 3 : 0);
}

std::optional<WebJpegPair> planarJpegPair(const QByteArray& path, VipsImage* header, QSize box, bool withProfile,
                                          const std::function<void(qint64 heldBytes)>& reserve)
{
    if (!isFittedAsLibvipsDoes(header, box))
        return std::nullopt;
    const QSize stored(vips_image_get_width(header), vips_image_get_height(header));
    const bool turned = vips_image_get_orientation_swap(header);
    SrgbConversion toSrgb;
    if (withProfile) {
        const void* profile = nullptr;
        size_t size = 0;
        if (vips_image_get_blob(header, VIPS_META_ICC_NAME, &profile, &size) == 0)
            toSrgb = conversionToSrgb(QByteArray(static_cast<const char*>(profile), qsizetype(size)));
        if (!toSrgb)
            return std::nullopt;
    }
    Decoding decoding;
    std::optional<QByteArray> bytes = wholeRegularFile(path);
    if (!bytes)
        throw UnreadablePhoto(QStringLiteral("fichier illisible"));
    decoding.bytes = std::move(*bytes);
    catchJpegFailures(reinterpret_cast<j_common_ptr>(&decoding.info), decoding.failure);
    bool taken = false;
    if (!readHeader(decoding, taken))
        throw damagedJpeg();
    const jpeg_decompress_struct& info = decoding.info;
    if (!taken || QSize(int(info.image_width), int(info.image_height)) != stored)
        return std::nullopt;
    reserve(heldPairBytes(box, withProfile) + decoding.bytes.size());

    const QSize twice = thumbnailSize(stored, turned, doubleBox(box)), single = thumbnailSize(stored, turned, box);
    const double xScale = double(stored.width()) / twice.width(), yScale = double(stored.height()) / twice.height();
    const int orientation = vips_image_get_orientation(header);
    const QPointF twiceShift = colourShift(twice, orientation), singleShift = colourShift(single, orientation);
    std::vector<PlaneFits> fits;
    std::array<std::vector<unsigned char>, planeCount> storage;
    std::array<std::vector<JSAMPROW>, planeCount> pointers;
    JSAMPARRAY rows[planeCount];
    for (std::size_t c = 0; c < planeCount; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const QSize from(int(component.downsampled_width), int(component.downsampled_height));
        // Colour at half the luma's size in the pictures made, whatever it is
        // in the photo; the scales are true ones, as the photo's last
        // colour sample of an odd side covers one pixel only.
        const bool colour = c > 0;
        const QSize to = colour ? colourSize(twice) : twice;
        const double half = colour ? 0.5 : 1.0;
        const double across = double(component.h_samp_factor) / info.max_h_samp_factor * xScale / half;
        const double down = double(component.v_samp_factor) / info.max_v_samp_factor * yScale / half;
        const QPointF shift = colour ? twiceShift : QPointF();
        fits.push_back({PlaneFit(from, to, across, down, {shift.x() * across, shift.y() * down}), nullptr});
        if (single != twice) {
            const double x = double(twice.width()) / single.width(), y = double(twice.height()) / single.height();
            const QPointF further = colour ? QPointF(singleShift.x() * x, singleShift.y() * y) - twiceShift : QPointF();
            fits.back().single =
                std::make_unique<PlaneFit>(to, colour ? colourSize(single) : single, x, y, further);
        }
        // Whole MCUs across, one row of them down.
        const std::size_t width = (std::size_t(component.width_in_blocks) + 2) * DCTSIZE;
        const int height = component.v_samp_factor * DCTSIZE;
        storage[c].resize(width * std::size_t(height));
        for (int i = 0; i < height; ++i)
            pointers[c].push_back(storage[c].data() + std::size_t(i) * width);
        rows[c] = pointers[c].data();
    }
    if (!decodePlanes(decoding, rows, fits.data()))
        throw damagedJpeg();
    WebJpegPair pair;
    pair.twice = pictureJpeg(planesOf(fits, false), orientation, toSrgb);
    pair.single = single == twice ? pair.twice : pictureJpeg(planesOf(fits, true), orientation, toSrgb);
    return pair;
}
