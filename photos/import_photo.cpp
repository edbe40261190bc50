#include "photos/import_photo.h"

#include "photos/fitted_size.h"
#include "photos/jpeg_pair.h"
#include "photos/lanczos_fit.h"
#include "photos/memory_budget.h"
#include "photos/photo_library.h"
#include "photos/picture_header.h"
#include "photos/reduced_jpeg.h"
#include "photos/unreadable_photo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Sample channels a photo may have: CMYK and alpha at most. More would let a
// small header ask for rows of any width in memory.
constexpr int maxBands = 5;

constexpr qint64 megabyte = qint64(1) << 20;

void checkDecodable(VipsImage* header)
{
    const int width = vips_image_get_width(header);
    const int height = vips_image_get_height(header);
    if (qint64(width) * height > maxPhotoPixels)
        throw UnreadablePhoto(
            QStringLiteral("image trop grande: %1 x %2 pixels, au plus %3 millions")
                .arg(width)
                .arg(height)
                .arg(maxPhotoPixels / 1000000));
    if (vips_image_get_bands(header) > maxBands)
        throw UnreadablePhoto(QStringLiteral("format d'image non pris en charge"));
}

// The image an operation makes, which writes it through its argument and
// returns non-zero when it fails.
template <typename Operation>
VipsImagePtr made(Operation operation)
{
    VipsImage* out = nullptr;
    if (operation(&out) != 0)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    return VipsImagePtr(out);
}

// Decoded at the smallest size the format allows (JPEG's DCT scaling, a
// WebP or HEIF's own scaling), turned upright and fitted in one pass.
// Only a picture with a profile of its own that fits its pixels is
// converted through it; one without is taken as sRGB already, as browsers do.
VipsImagePtr fitted(const QByteArray& name, QSize box, bool withProfile)
{
    return made([&](VipsImage** out) {
        return vips_thumbnail(name.constData(), out, box.width(), "height", box.height(), "size", VIPS_SIZE_DOWN,
                              "export_profile", withProfile ? "srgb" : nullptr, "fail_on", VIPS_FAIL_ON_TRUNCATED,
                              nullptr);
    });
}

// Whether the picture's ICC profile describes pixels like its own: its
// colour space (bytes 16 to 19 of its header) grey for one or two bands,
// CMYK for CMYK, RGB otherwise. Browsers ignore a profile that does not,
// and so does the import: a grey profile read into RGB pixels would make
// them all grey.
bool hasFittingProfile(VipsImage* header)
{
    const void* data = nullptr;
    size_t size = 0;
    if (vips_image_get_typeof(header, VIPS_META_ICC_NAME) == 0 ||
        vips_image_get_blob(header, VIPS_META_ICC_NAME, &data, &size) != 0 || size < 20)
        return false;
    const QByteArray space(static_cast<const char*>(data) + 16, 4);
    const int colours = vips_image_get_bands(header) - (vips_image_hasalpha(header) ? 1 : 0);
    if (vips_image_get_interpretation(header) == VIPS_INTERPRETATION_CMYK)
        return space == "CMYK";
    return space == (colours < 3 ? "GRAY" : "RGB ");
}

// Three 8-bit sRGB channels, transparent parts on black like the slides' background.
VipsImagePtr srgb(VipsImagePtr image)
{
    if (vips_image_hasalpha(image.get())) {
        double black[] = {0.0};
        VipsArrayDouble* background = vips_array_double_new(black, 1);
        image = made([&](VipsImage** out) {
            const int failed = vips_flatten(image.get(), out, "background", background, nullptr);
            vips_area_unref(VIPS_AREA(background));
            return failed;
        });
    }
    image = made([&](VipsImage** out) { return vips_colourspace(image.get(), out, VIPS_INTERPRETATION_sRGB, nullptr); });
    if (vips_image_get_bands(image.get()) > 3)
        image = made([&](VipsImage** out) { return vips_extract_band(image.get(), out, 0, "n", 3, nullptr); });
    if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR)
        image = made([&](VipsImage** out) { return vips_cast_uchar(image.get(), out, nullptr); });
    return image;
}

// The header of the photo `source`, once it is known to be one the import decodes.
VipsImagePtr decodableHeader(const QByteArray& source)
{
    VipsImagePtr header = openPictureHeader(source);
    checkDecodable(header.get());
    return header;
}

// The photo `source` fitted in one pass by libvips' thumbnail.
VipsImagePtr thumbnailOf(const QByteArray& source, QSize box, VipsImage* header)
{
    return srgb(fitted(source, box, hasFittingProfile(header)));
}

// `picture` (in memory, sRGB, three bytes a pixel) fitted to `to` by the
// import's own filter, row after row.
VipsImagePtr fittedInMemory(VipsImage* picture, QSize to)
{
    const QSize from(vips_image_get_width(picture), vips_image_get_height(picture));
    if (vips_image_get_bands(picture) != 3 || vips_image_get_format(picture) != VIPS_FORMAT_UCHAR)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    LanczosFit fit(from, to, double(from.width()) / to.width(), double(from.height()) / to.height(), 1);
    for (int y = 0; y < from.height(); ++y) {
        std::memcpy(fit.inputRow(0), VIPS_IMAGE_ADDR(picture, 0, y), std::size_t(from.width()) * 3);
        fit.addRows(1);
    }
    const std::vector<unsigned char>& pixels = fit.pixels();
    VipsImagePtr fitted(
        vips_image_new_from_memory_copy(pixels.data(), pixels.size(), to.width(), to.height(), 3, VIPS_FORMAT_UCHAR));
    if (!fitted)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    fitted->Type = VIPS_INTERPRETATION_sRGB;
    return fitted;
}

// The upright size of the picture whose header is `header`.
QSize uprightSize(VipsImage* header)
{
    const QSize stored(vips_image_get_width(header), vips_image_get_height(header));
    return vips_image_get_orientation_swap(header) ? stored.transposed() : stored;
}

// The photo's share of `budget` for its decode and `held` bytes more, once
// its header showed it can be decoded at all.
DecodeBudget::Share reservedBeside(VipsImage* header, const QByteArray& source, qint64 held, DecodeBudget& budget,
                                   const std::function<bool()>& cancelled)
{
    checkDecodable(header);
    const qint64 cost = decodeCost(decodeShapeOf(header, source)) + held;
    std::optional<DecodeBudget::Share> share = budget.reserve(cost, cancelled);
    if (!share)
        throw UnreadablePhoto(
            QStringLiteral("image trop grande: %1 x %2 pixels, %3 Mo de mémoire pour la lire, au plus %4 Mo")
                .arg(vips_image_get_width(header))
                .arg(vips_image_get_height(header))
                .arg((cost + megabyte - 1) / megabyte)
                .arg(budget.bytes() / megabyte));
    return std::move(*share);
}

// The photo's share of `budget` for a decode fitted within `box`.
DecodeBudget::Share reserved(VipsImage* header, const QByteArray& source, QSize box, DecodeBudget& budget,
                             const std::function<bool()>& cancelled)
{
    return reservedBeside(header, source, fittedPictureCost(box), budget, cancelled);
}

} // namespace

QByteArray webJpeg(const QByteArray& source, QSize box, DecodeBudget& budget, const std::function<bool()>& cancelled)
{
    const VipsImagePtr header = openPictureHeader(source);
    const DecodeBudget::Share share = reserved(header.get(), source, box, budget, cancelled);
    if (const std::optional<VipsImagePtr> reduced =
            reducedJpegPicture(source, header.get(), box, hasFittingProfile(header.get())))
        return baselineJpeg(reduced->get());
    return baselineJpeg(thumbnailOf(source, box, header.get()).get());
}

WebJpegPair webJpegPair(const QByteArray& source, QSize box, DecodeBudget& budget,
                        const std::function<bool()>& cancelled)
{
    const VipsImagePtr header = openPictureHeader(source);
    checkDecodable(header.get());
    const bool withProfile = hasFittingProfile(header.get());
    std::optional<DecodeBudget::Share> share;
    if (std::optional<WebJpegPair> pair =
            planarJpegPair(source, header.get(), box, withProfile, [&](qint64 held) {
                share.emplace(reservedBeside(header.get(), source, held, budget, cancelled));
            }))
        return std::move(*pair);
    share.emplace(reserved(header.get(), source, doubleBox(box), budget, cancelled));
    // Written twice and reduced once: held whole, rather than decoded again for each.
    std::optional<VipsImagePtr> reduced = reducedJpegPicture(source, header.get(), doubleBox(box), withProfile);
    const VipsImagePtr held(reduced ? reduced->release()
                                    : vips_image_copy_memory(srgb(fitted(source, doubleBox(box), withProfile)).get()));
    if (!held)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    WebJpegPair pair;
    pair.twice = baselineJpeg(held.get());
    const QSize single = reduced ? reducedJpegSize(header.get(), box) : fittedSize(uprightSize(header.get()), box);
    const int width = vips_image_get_width(held.get()), height = vips_image_get_height(held.get());
    if (single == QSize(width, height)) {
        pair.single = pair.twice;
        return pair;
    }
    // Each way to the size the photo takes in the box, not to half of the
    // double one, which was rounded once already.
    pair.single = baselineJpeg(fittedInMemory(held.get(), single).get());
    return pair;
}

DecodeBudget& processDecodeBudget()
{
    static DecodeBudget budget(defaultDecodeBudget());
    return budget;
}

QByteArray webJpeg(const QByteArray& source, QSize box)
{
    return webJpeg(source, box, processDecodeBudget(), {});
}

VipsImagePtr thumbnailPicture(const QByteArray& source, QSize box)
{
    const VipsImagePtr picture = thumbnailOf(source, box, decodableHeader(source).get());
    VipsImage* copy = vips_image_copy_memory(picture.get());
    if (copy == nullptr)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    return VipsImagePtr(copy);
}

QByteArray baselineJpeg(VipsImage* picture, int quality)
{
    void* data = nullptr;
    size_t size = 0;
    if (vips_jpegsave_buffer(picture, &data, &size, "Q", quality, "strip", TRUE, "optimize_coding", FALSE, "interlace",
                             FALSE, nullptr) != 0)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    g_free(data);
    return bytes;
}
