#include "photos/import_photo.h"

#include "photos/memory_budget.h"
#include "photos/photo_library.h"
#include "photos/picture_header.h"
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

// The size `stored` takes fitted within `box` once turned upright by
// `orientation`, never enlarged, in the stored picture's axes: the upright
// fit is computed first, then turned back.
QSize storedFit(QSize stored, int orientation, QSize box)
{
    const bool turned = orientation >= 5 && orientation <= 8;
    const QSize upright = turned ? stored.transposed() : stored;
    const double scale =
        std::min({double(box.width()) / upright.width(), double(box.height()) / upright.height(), 1.0});
    // The side that holds the fit is the box's exactly; the other rounded.
    const QSize fit(std::max(1, int(std::lrint(upright.width() * scale))),
                    std::max(1, int(std::lrint(upright.height() * scale))));
    return turned ? fit.transposed() : fit;
}

// The largest JPEG DCT reduction (1/2, 1/4, 1/8) whose picture still covers
// `fit` both ways: the decode then does most of the shrinking almost for
// free, and the resampling after it reduces by less than two.
int jpegShrinkFor(QSize stored, QSize fit)
{
    for (int shrink : {8, 4, 2})
        if ((stored.width() + shrink - 1) / shrink >= fit.width() &&
            (stored.height() + shrink - 1) / shrink >= fit.height())
            return shrink;
    return 1;
}

int orientationOf(VipsImage* header)
{
    int orientation = 1;
    if (vips_image_get_typeof(header, VIPS_META_ORIENTATION) != 0)
        vips_image_get_int(header, VIPS_META_ORIENTATION, &orientation);
    return orientation;
}

bool isJpeg(VipsImage* header)
{
    const char* loader = nullptr;
    return vips_image_get_typeof(header, VIPS_META_LOADER) != 0 &&
           vips_image_get_string(header, VIPS_META_LOADER, &loader) == 0 && loader != nullptr &&
           std::strncmp(loader, "jpegload", 8) == 0;
}

// Decoded at the smallest size the format allows (a JPEG's DCT scaling),
// fitted with a Lanczos filter, then turned upright. After a DCT-scaled
// decode the filter reduces by less than two, so it has few pixels to
// read; a triangle filter would cost less still but blurs: two grey levels
// away from the Lanczos pictures on average, against under one for the
// decode at a quarter where libvips' own thumbnail stops at a half.
// Only a picture with a profile of its own that fits its pixels is
// converted through it; one without is taken as sRGB already, as browsers
// do, and no colour transform runs for it at all.
VipsImagePtr fitted(const QByteArray& name, QSize box, VipsImage* header, bool withProfile)
{
    const QSize stored(vips_image_get_width(header), vips_image_get_height(header));
    const int orientation = orientationOf(header);
    const QSize fit = storedFit(stored, orientation, box);
    VipsImagePtr image = made([&](VipsImage** out) {
        *out = isJpeg(header) ? vips_image_new_from_file(name.constData(), "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                                         VIPS_FAIL_ON_TRUNCATED, "shrink", jpegShrinkFor(stored, fit),
                                                         nullptr)
                              : vips_image_new_from_file(name.constData(), "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                                         VIPS_FAIL_ON_TRUNCATED, nullptr);
        return *out == nullptr ? -1 : 0;
    });
    if (!withProfile) {
        // Resampled as sRGB or grey: CMYK or 16-bit pictures become 8-bit sRGB here.
        const VipsInterpretation space =
            vips_image_get_bands(image.get()) < 3 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
        image = made([&](VipsImage** out) { return vips_colourspace(image.get(), out, space, nullptr); });
    }
    const int width = vips_image_get_width(image.get()), height = vips_image_get_height(image.get());
    // One scale for both axes, that of the side holding the fit, as the
    // import always resampled: a picture the decode could not shrink comes
    // out exactly as before.
    const QSize storedBox = orientation >= 5 && orientation <= 8 ? box.transposed() : box;
    const double scale = std::min(double(storedBox.width()) / width, double(storedBox.height()) / height);
    if (scale < 1.0) {
        // Transparent pixels must not bleed their colour into the visible ones.
        const bool alpha = vips_image_hasalpha(image.get());
        const VipsBandFormat format = vips_image_get_format(image.get());
        if (alpha) {
            image = made([&](VipsImage** out) { return vips_premultiply(image.get(), out, nullptr); });
            image = made([&](VipsImage** out) { return vips_cast(image.get(), out, format, nullptr); });
        }
        image = made([&](VipsImage** out) {
            return vips_resize(image.get(), out, scale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
        });
        if (alpha) {
            image = made([&](VipsImage** out) { return vips_unpremultiply(image.get(), out, nullptr); });
            image = made([&](VipsImage** out) { return vips_cast(image.get(), out, format, nullptr); });
        }
    }
    if (withProfile)
        image = made([&](VipsImage** out) {
            return vips_icc_transform(image.get(), out, "srgb", "embedded", TRUE, "intent", VIPS_INTENT_RELATIVE,
                                      nullptr);
        });
    if (orientation >= 2 && orientation <= 8) {
        // Turning needs the whole picture: the small fitted one, held in memory.
        VipsImage* whole = vips_image_copy_memory(image.get());
        if (whole == nullptr)
            throw UnreadablePhoto(QStringLiteral("image endommagée"));
        const VipsImagePtr held(whole);
        image = made([&](VipsImage** out) { return vips_autorot(held.get(), out, nullptr); });
    }
    return image;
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

QByteArray baselineJpeg(VipsImage* image)
{
    void* data = nullptr;
    size_t size = 0;
    if (vips_jpegsave_buffer(image, &data, &size, "Q", 88, "strip", TRUE, "optimize_coding", FALSE, "interlace",
                             FALSE, nullptr) != 0)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    g_free(data);
    return bytes;
}

} // namespace

QByteArray webJpeg(const QByteArray& source, QSize box, DecodeBudget& budget, const std::function<bool()>& cancelled)
{
    const VipsImagePtr header = openPictureHeader(source);
    checkDecodable(header.get());
    const qint64 cost = decodeCost(decodeShapeOf(header.get(), source));
    const std::optional<DecodeBudget::Share> share = budget.reserve(cost, cancelled);
    if (!share)
        throw UnreadablePhoto(
            QStringLiteral("image trop grande: %1 x %2 pixels, %3 Mo de mémoire pour la lire, au plus %4 Mo")
                .arg(vips_image_get_width(header.get()))
                .arg(vips_image_get_height(header.get()))
                .arg((cost + megabyte - 1) / megabyte)
                .arg(budget.bytes() / megabyte));
    return baselineJpeg(srgb(fitted(source, box, header.get(), hasFittingProfile(header.get()))).get());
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
