#include "photos/reduced_jpeg.h"

#include "photos/jpeg_fit.h"
#include "photos/unreadable_photo.h"

#include <cstring>

namespace {

bool isJpeg(VipsImage* header)
{
    const char* loader = nullptr;
    return vips_image_get_typeof(header, VIPS_META_LOADER) != 0 &&
           vips_image_get_string(header, VIPS_META_LOADER, &loader) == 0 && loader != nullptr &&
           std::strncmp(loader, "jpegload", 8) == 0;
}

// Replaces `image` by what `operation` makes of it.
template <typename Operation>
void apply(VipsImagePtr& image, Operation operation)
{
    VipsImage* out = nullptr;
    if (operation(image.get(), &out) != 0)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    image.reset(out);
}

} // namespace

std::optional<VipsImagePtr> reducedJpegPicture(const QByteArray& source, VipsImage* header, QSize box,
                                               bool withProfile)
{
    const int bands = vips_image_get_bands(header);
    if (!isJpeg(header) || vips_image_get_interpretation(header) == VIPS_INTERPRETATION_CMYK ||
        (bands != 3 && bands != 1) || (withProfile && bands == 1))
        return std::nullopt;
    const QSize stored(vips_image_get_width(header), vips_image_get_height(header));
    const bool turned = vips_image_get_orientation_swap(header);
    const QSize target = turned ? box.transposed() : box;
    if (stored.width() >= 32 * target.width() || stored.height() >= 32 * target.height())
        return std::nullopt; // thumbnailSize() does not round such shrinks as libvips does
    const QSize fit = thumbnailSize(stored, turned, box);
    const std::optional<std::vector<unsigned char>> pixels = fittedJpeg(source, fit);
    if (!pixels)
        return std::nullopt;
    VipsImagePtr image(
        vips_image_new_from_memory_copy(pixels->data(), pixels->size(), fit.width(), fit.height(), 3, VIPS_FORMAT_UCHAR));
    if (!image)
        throw UnreadablePhoto(QStringLiteral("image endommagée"));
    image->Type = VIPS_INTERPRETATION_sRGB;
    if (withProfile) {
        const void* profile = nullptr;
        size_t size = 0;
        vips_image_get_blob(header, VIPS_META_ICC_NAME, &profile, &size);
        vips_image_set_blob_copy(image.get(), VIPS_META_ICC_NAME, profile, size);
        apply(image, [](VipsImage* in, VipsImage** out) {
            return vips_icc_transform(in, out, "srgb", "embedded", TRUE, "intent", VIPS_INTENT_RELATIVE, nullptr);
        });
    }
    // Turned once small, where a turn costs next to nothing.
    vips_image_set_int(image.get(), VIPS_META_ORIENTATION, vips_image_get_orientation(header));
    apply(image, [](VipsImage* in, VipsImage** out) { return vips_autorot(in, out, nullptr); });
    return image;
}

QSize reducedJpegSize(VipsImage* header, QSize box)
{
    const bool turned = vips_image_get_orientation_swap(header);
    const QSize fit = thumbnailSize({vips_image_get_width(header), vips_image_get_height(header)}, turned, box);
    return turned ? fit.transposed() : fit;
}
