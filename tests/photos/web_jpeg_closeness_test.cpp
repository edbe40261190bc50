// The import decodes a JPEG at the power-of-two DCT reduction that still
// leaves its Lanczos filter at least 1.5 to reduce by, and filters it
// itself. Its pictures must be those of the single libvips thumbnail call
// it replaced (a decode at a reduction leaving the filter two or more,
// then the filter over more pixels): the same size, and within a grey
// level per channel on average, on photo-like pictures of the kinds
// cameras and phones write, held upright by their EXIF tag or in Display
// P3. A picture that is not a JPEG still goes through that call.
#include "photos/import_photo.h"
#include "tests/photos/photo_fixtures.h"
#include "tests/support/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A photo-like picture: soft light over a sky, a horizon and a sunlit disc
// with hard edges, foliage-like texture below, and sensor grain of a
// few levels, as a camera's own JPEG keeps it.
VipsImagePtr photoLike(int width, int height)
{
    return rgbPicture(width, height, [=](int x, int y) {
        const double u = double(x) / width, v = double(y) / height;
        const double light = 0.55 + 0.3 * std::sin(u * 4.3 + v * 2.1) * std::cos(v * 3.1 - u);
        const bool ground = v > 0.58 + 0.08 * std::sin(u * 11.0);
        const bool disc = std::hypot(u - 0.68, v - 0.28) < 0.1;
        // Leaves a few dozen pixels across, and finer veins within them.
        const double leaves = 0.12 * std::sin(x * 0.21 + 3 * std::sin(y * 0.05)) * std::sin(y * 0.17);
        const double veins = 0.04 * std::sin(x * 0.7 + y * 0.3);
        const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
        const double grain = double((hash * 2654435761u) >> 30) / 255.0 - 0.006;
        double r, g, b;
        if (disc) {
            r = 0.95, g = 0.85, b = 0.55;
        } else if (ground) {
            r = 0.25 + leaves + veins, g = 0.42 + 1.5 * leaves + veins, b = 0.18 + leaves;
        } else {
            r = light * 0.6, g = light * 0.75, b = 0.55 + 0.4 * v;
        }
        const auto level = [grain](double c) { return int(std::lround(std::clamp(c + grain, 0.0, 1.0) * 255)); };
        return Colour{level(r), level(g), level(b)};
    });
}

// The web JPEG as the import made it before: one libvips thumbnail call,
// which decodes a JPEG at a reduction that leaves at least a factor of two
// to its Lanczos filter, the profile followed when the picture has one.
QByteArray earlierWebJpeg(const QString& path, QSize box, bool withProfile)
{
    const VipsImagePtr thumbnail = made([&](VipsImage** out) {
        return vips_thumbnail(QFile::encodeName(path).constData(), out, box.width(), "height", box.height(), "size",
                              VIPS_SIZE_DOWN, "export_profile", withProfile ? "srgb" : nullptr, nullptr);
    });
    const VipsImagePtr rgb = made(
        [&](VipsImage** out) { return vips_colourspace(thumbnail.get(), out, VIPS_INTERPRETATION_sRGB, nullptr); });
    void* data = nullptr;
    size_t size = 0;
    if (vips_jpegsave_buffer(rgb.get(), &data, &size, "Q", 88, "strip", TRUE, "optimize_coding", FALSE, "interlace",
                             FALSE, nullptr) != 0)
        throw std::runtime_error(vips_error_buffer());
    QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    g_free(data);
    return bytes;
}

// The mean absolute difference of each channel of two JPEGs of one size.
std::vector<double> meanDifference(const QByteArray& a, const QByteArray& b)
{
    const auto load = [](const QByteArray& jpeg) {
        return made([&](VipsImage** out) {
            return vips_jpegload_buffer(const_cast<char*>(jpeg.constData()), std::size_t(jpeg.size()), out, nullptr);
        });
    };
    const VipsImagePtr first = load(a), second = load(b);
    if (first->Xsize != second->Xsize || first->Ysize != second->Ysize || first->Bands != 3 || second->Bands != 3)
        return {};
    const VipsImagePtr difference =
        made([&](VipsImage** out) { return vips_subtract(first.get(), second.get(), out, nullptr); });
    const VipsImagePtr magnitude = made([&](VipsImage** out) { return vips_abs(difference.get(), out, nullptr); });
    std::vector<double> means;
    for (int band = 0; band < 3; ++band) {
        const VipsImagePtr channel =
            made([&](VipsImage** out) { return vips_extract_band(magnitude.get(), out, band, nullptr); });
        double mean = 0;
        if (vips_avg(channel.get(), &mean, nullptr) != 0)
            throw std::runtime_error(vips_error_buffer());
        means.push_back(mean);
    }
    return means;
}

} // namespace

TEST(WebJpegCloseness, StaysWithinAGreyLevelOfTheEarlierPictures)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QSize size;
        int orientation;
        const char* profile; // embedded ICC profile, or none
        bool withComments;
        QSize expected;
    };
    const Case cases[] = {
        // 1/2, as the earlier way took it.
        {"camera.jpg", {6000, 4000}, 1, nullptr, false, {1200, 800}},
        // 1/2 where the earlier way decoded at full size; held upright by the EXIF tag.
        {"phone.jpg", {4032, 3024}, 6, "p3", false, {608, 810}},
        {"narration.jpg", {3000, 2000}, 1, nullptr, true, {810, 540}},
        // Odd sides that the reduction rounds up, turned the other way.
        {"cropped.jpg", {4031, 2267}, 8, nullptr, false, {455, 810}},
        // Not a JPEG: the thumbnail call itself.
        {"scan.png", {2400, 1700}, 1, nullptr, false, {1144, 810}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VipsImagePtr picture = photoLike(c.size.width(), c.size.height());
        vips_image_set_int(picture.get(), VIPS_META_ORIENTATION, c.orientation);
        const QString path = dir.filePath(c.name);
        if (c.profile != nullptr) {
            // The pixels read as Display P3: the import converts them.
            savePicture(picture.get(), path, "[Q=92]");
            writeBytes(path, withIccSegment(readBytes(path), builtInProfile(c.profile)));
        } else {
            savePicture(picture.get(), path, QString::fromLatin1(path.endsWith(".png") ? "" : "[Q=92]"));
        }
        const QSize box = importBox(c.withComments);
        const QByteArray now = webJpeg(QFile::encodeName(path), box);
        const QByteArray before = earlierWebJpeg(path, box, c.profile != nullptr);
        const Decoded out = [&] {
            writeBytes(dir.filePath("out.jpg"), now);
            return decode(dir.filePath("out.jpg"));
        }();
        EXPECT_EQ(out.size, c.expected);
        const std::vector<double> means = meanDifference(now, before);
        ASSERT_EQ(means.size(), 3u) << "not the size of the earlier picture";
        for (int band = 0; band < 3; ++band)
            EXPECT_LE(means[std::size_t(band)], QByteArray(c.name).endsWith(".png") ? 0.01 : 1.0) << "channel " << band;
        std::printf("  %-14s mean difference per channel %.2f %.2f %.2f\n", c.name, means[0], means[1], means[2]);
    }
}
