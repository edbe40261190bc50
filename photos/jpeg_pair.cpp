// The functions holding a setjmp are kept to C, as photos/jpeg_failure.h says.
#include "photos/jpeg_pair.h"

#include "photos/file_bytes.h"
#include "photos/jpeg_failure.h"
#include "photos/jpeg_fit.h"
#include "photos/picture_header.h"
#include "photos/plane_fit.h"
#include "photos/planes_conversion.h"
#include "photos/planes_jpeg.h"
#include "photos/profile_conversion.h"
#include "photos/reduced_jpeg.h"
#include "photos/unreadable_photo.h"
#include "photos/upright_pixels.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <jpeglib.h>

namespace {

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

// Reads the header and, for a JPEG taken, has the planes decoded at the
// reduction that still leaves the filter enough to do towards `fit`.
bool readHeader(Decoding& decoding, bool& taken, QSize fit)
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
    if (!taken)
        return true;
    info.scale_num = 1;
    info.scale_denom = jpegReductionFor(QSize(int(info.image_width), int(info.image_height)), fit);
    info.raw_data_out = TRUE;
    jpeg_calc_output_dimensions(&info);
    return true;
}

// One stored plane fitted to the double size, and its rows, as they come,
// to the size in the box when that is smaller.
struct PlaneFits {
    PlaneFit twice;
    std::unique_ptr<PlaneFit> single;
    int forwarded = 0;
};

// Counts in the rows the decode wrote into `fits.twice`, and hands the
// rows they make on to the picture in the box.
void written(PlaneFits& fits, int count)
{
    fits.twice.rowsWritten(count);
    if (fits.single)
        for (; fits.forwarded < fits.twice.rowsMade(); ++fits.forwarded)
            fits.single->addRow(fits.twice.row(fits.forwarded));
}

// Decodes every plane as stored straight into the rows `fits` hold, one
// row of MCUs at a time through `rows`, and has each of `jpegs` (none, or
// those of the pictures upright as stored) write what their rows make ready.
bool decodePlanes(Decoding& decoding, JSAMPIMAGE rows, PlaneFits* fits, PlanesJpeg* const* jpegs)
{
    jpeg_decompress_struct& info = decoding.info;
    if (setjmp(decoding.failure.jump))
        return false;
    jpeg_start_decompress(&info);
    const JDIMENSION lines = JDIMENSION(info.max_v_samp_factor * info.min_DCT_scaled_size);
    for (JDIMENSION first = 0; info.output_scanline < info.output_height; first += lines) {
        for (int c = 0; c < planeCount; ++c)
            for (int i = 0; i < info.comp_info[c].v_samp_factor * info.comp_info[c].DCT_scaled_size; ++i)
                rows[c][i] = fits[c].twice.rowToWrite(i);
        if (jpeg_read_raw_data(&info, rows, lines) == 0)
            return false;
        for (int c = 0; c < planeCount; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            const JDIMENSION height = JDIMENSION(component.v_samp_factor * component.DCT_scaled_size);
            const JDIMENSION top = first / lines * height;
            written(fits[c], int(std::min(height, component.downsampled_height - top)));
        }
        for (PlanesJpeg* const* jpeg = jpegs; *jpeg != nullptr; ++jpeg)
            if (!(*jpeg)->advance())
                return false;
    }
    jpeg_finish_decompress(&info);
    return true;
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

using SrgbConversion = std::shared_ptr<const ProfileConversion>;

// The JPEG of `planes`, turned upright, converted by `toSrgb` when there is one.
QByteArray turnedJpeg(Planes planes, int orientation, const SrgbConversion& toSrgb)
{
    for (Plane& plane : planes)
        plane.size = turnUpright(plane.samples, plane.size, 1, orientation);
    return PlanesJpeg(planes, toSrgb.get()).finish();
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
    // profile, what the conversion of each picture holds.
    const qint64 conversions = withProfile ? PlanesConversion::heldBytes(doubleBox(box).width()) +
                                                 PlanesConversion::heldBytes(box.width())
                                           : 0;
    return (twice + single) * 3 / 2 + twice + twice + conversions;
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
    const QSize twice = thumbnailSize(stored, turned, doubleBox(box)), single = thumbnailSize(stored, turned, box);
    bool taken = false;
    if (!readHeader(decoding, taken, twice))
        throw damagedJpeg();
    const jpeg_decompress_struct& info = decoding.info;
    if (!taken || QSize(int(info.image_width), int(info.image_height)) != stored)
        return std::nullopt;
    reserve(heldPairBytes(box, withProfile) + decoding.bytes.size());

    const double xScale = double(stored.width()) / twice.width(), yScale = double(stored.height()) / twice.height();
    const int orientation = vips_image_get_orientation(header);
    const QPointF twiceShift = colourShift(twice, orientation), singleShift = colourShift(single, orientation);
    // Upright as stored, each picture is encoded as its rows are made, and
    // only a few of them are held; turned, each plane is turned whole first.
    const bool streamed = orientation <= 1;
    std::vector<PlaneFits> fits;
    fits.reserve(planeCount);
    std::array<std::vector<JSAMPROW>, planeCount> pointers;
    JSAMPARRAY rows[planeCount];
    for (std::size_t c = 0; c < planeCount; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const QSize from(int(component.downsampled_width), int(component.downsampled_height));
        // Colour at half the luma's size in the pictures made, whatever it is
        // in the photo; the scales are true ones, as the photo's last
        // colour sample of an odd side covers one pixel only. A plane
        // decoded reduced has the samples of each block reduced with it:
        // colour that libjpeg enlarges back to the luma's size in the
        // reduction's inverse transform has as many samples a block as luma.
        const bool colour = c > 0;
        const QSize to = colour ? colourSize(twice) : twice;
        const double half = colour ? 0.5 : 1.0;
        const double blockScale = double(component.DCT_scaled_size) / DCTSIZE;
        const double across = double(component.h_samp_factor) / info.max_h_samp_factor * blockScale * xScale / half;
        const double down = double(component.v_samp_factor) / info.max_v_samp_factor * blockScale * yScale / half;
        const QPointF shift = colour ? twiceShift : QPointF();
        // The decode writes whole MCUs across, one row of them down.
        const int block = component.DCT_scaled_size;
        const PlaneFit::Ahead ahead{component.v_samp_factor * block, (int(component.width_in_blocks) + 2) * block};
        fits.push_back(
            {PlaneFit(from, to, across, down, {shift.x() * across, shift.y() * down}, streamed, ahead), nullptr});
        if (single != twice) {
            const double x = double(twice.width()) / single.width(), y = double(twice.height()) / single.height();
            const QPointF further = colour ? QPointF(singleShift.x() * x, singleShift.y() * y) - twiceShift : QPointF();
            fits.back().single =
                std::make_unique<PlaneFit>(to, colour ? colourSize(single) : single, x, y, further, streamed);
        }
        pointers[c].resize(std::size_t(ahead.rows));
        rows[c] = pointers[c].data();
    }
    std::optional<PlanesJpeg> twiceJpeg, singleJpeg;
    PlanesJpeg* jpegs[3] = {};
    if (streamed) {
        twiceJpeg.emplace(std::array<PlaneFit*, 3>{&fits[0].twice, &fits[1].twice, &fits[2].twice}, toSrgb.get());
        jpegs[0] = &*twiceJpeg;
        if (single != twice) {
            singleJpeg.emplace(std::array<PlaneFit*, 3>{fits[0].single.get(), fits[1].single.get(),
                                                        fits[2].single.get()},
                               toSrgb.get());
            jpegs[1] = &*singleJpeg;
        }
    }
    if (!decodePlanes(decoding, rows, fits.data(), jpegs))
        throw damagedJpeg();
    WebJpegPair pair;
    if (streamed) {
        pair.twice = twiceJpeg->finish();
        pair.single = singleJpeg ? singleJpeg->finish() : pair.twice;
        return pair;
    }
    pair.twice = turnedJpeg(planesOf(fits, false), orientation, toSrgb);
    pair.single = single == twice ? pair.twice : turnedJpeg(planesOf(fits, true), orientation, toSrgb);
    return pair;
}
