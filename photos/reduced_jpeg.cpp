#include "photos/reduced_jpeg.h"

#include "photos/jpeg_fit.h"
#include "photos/picture_header.h"
#include "photos/profile_conversion.h"
#include "photos/unreadable_photo.h"
#include "photos/upright_pixels.h"

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

using Conversion = std::shared_ptr<const ProfileConversion>;

// Making a conversion costs more than converting a fitted picture with it,
// and photos share a handful of profiles: the last few made are kept, each
// serving several threads at once.
Conversion conversionToSrgb(const QByteArray& profile)
{
    constexpr std::size_t kept = 8;
    static std::mutex mutex;
    static std::deque<std::pair<QByteArray, Conversion>> conversions;
    const std::lock_guard lock(mutex);
    for (const auto& [bytes, conversion] : conversions)
        if (bytes == profile)
            return conversion;
    Conversion made = ProfileConversion::between(profile, srgbProfile());
    if (!made)
        return nullptr;
    // The oldest goes once no thread still converts with it.
    if (conversions.size() == kept)
        conversions.pop_front();
    conversions.emplace_back(profile, made);
    return made;
}

bool isFittedAsLibvipsDoes(VipsImage* header, QSize box)
{
    const QSize stored(vips_image_get_width(header), vips_image_get_height(header));
    const QSize target = vips_image_get_orientation_swap(header) ? box.transposed() : box;
    // thumbnailSize() does not round shrinks of 32 and more as libvips does.
    return isJpegHeader(header) && stored.width() < 32 * target.width() && stored.height() < 32 * target.height();
}

std::optional<VipsImagePtr> reducedJpegPicture(const QByteArray& source, VipsImage* header, QSize box,
                                               bool withProfile)
{
    const int bands = vips_image_get_bands(header);
    if (!isFittedAsLibvipsDoes(header, box) || vips_image_get_interpretation(header) == VIPS_INTERPRETATION_CMYK ||
        (bands != 3 && bands != 1) || (withProfile && bands == 1))
        return std::nullopt;
    const QSize stored(vips_image_get_width(header), vips_image_get_height(header));
    const bool turned = vips_image_get_orientation_swap(header);
    const QSize fit = thumbnailSize(stored, turned, box);
    std::optional<std::vector<unsigned char>> pixels = fittedJpeg(source, fit);
    if (!pixels)
        return std::nullopt;
    if (withProfile) {
        // Converted as libvips converts a thumbnail, through the photo's profile
        // and its own sRGB one, with eight bits in and out rather than its
        // connection space in floating point.
        const void* profile = nullptr;
        size_t size = 0;
        const Conversion conversion =
            vips_image_get_blob(header, VIPS_META_ICC_NAME, &profile, &size) == 0
                ? conversionToSrgb(QByteArray(static_cast<const char*>(profile), qsizetype(size)))
                : nullptr;
        if (!conversion)
            return std::nullopt;
        conversion->convert(pixels->data(), pixels->size() / 3);
    }
    // Turned once small, where a turn costs next to nothing.
    const QSize upright = turnUpright(*pixels, fit, 3, vips_image_get_orientation(header));
    VipsImagePtr image(vips_image_new_from_memory_copy(pixels->data(), pixels->size(), upright.width(),
                                                       upright.height(), 3, VIPS_FORMAT_UCHAR));
    if (!image)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    image->Type = VIPS_INTERPRETATION_sRGB;
    return image;
}

QSize reducedJpegSize(VipsImage* header, QSize box)
{
    const bool turned = vips_image_get_orientation_swap(header);
    const QSize fit = thumbnailSize({vips_image_get_width(header), vips_image_get_height(header)}, turned, box);
    return turned ? fit.transposed() : fit;
}

const QByteArray& srgbProfile()
{
    static const QByteArray profile = [] {
        VipsImage* black = nullptr;
        VipsImage* tagged = nullptr;
        QByteArray bytes;
        if (vips_black(&black, 1, 1, "bands", 3, nullptr) == 0 &&
            vips_icc_transform(black, &tagged, "srgb", "input_profile", "srgb", nullptr) == 0) {
            const void* data = nullptr;
            size_t size = 0;
            if (vips_image_get_blob(tagged, VIPS_META_ICC_NAME, &data, &size) == 0)
                bytes = QByteArray(static_cast<const char*>(data), qsizetype(size));
        }
        if (black != nullptr)
            g_object_unref(black);
        if (tagged != nullptr)
            g_object_unref(tagged);
        return bytes;
    }();
    return profile;
}
