// The quality of the import's pictures is judged against neutral
// references, not against one library's rounding: the original decoded
// whole, turned upright and resized at 16 bits to exactly the output's size
// by ImageMagick, once with a separable Lanczos filter in gamma space and
// once with an EWA Lanczos in linear light. Against each, the import's
// pictures (the classic one, and the modern presentation's pair at twice
// the density and reduced from it) must come within 0.4 dB of PSNR and
// 0.004 of SSIM of what libvips' thumbnail makes of the same photo at the
// same size, upright and in sRGB; deliberately worse pictures must not.
#include "photos/import_photo.h"
#include "photos/jpeg_fit.h"
#include "tests/photos/photo_fixtures.h"
#include "tests/support/files.h"
#include "tests/support/picture_quality.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr double psnrBound = 0.4, ssimBound = 0.004;

// A photo-like picture: soft light over a sky with clouds, a horizon and
// a sunlit disc with hard edges, foliage whose detail is mostly in its
// light (its colour changes more slowly, as in photographs), soft and hard-edged
// from a few hundred pixels down to two, as in a photograph
// whatever it is reduced by, and sensor grain.
VipsImagePtr photoLike(int width, int height)
{
    constexpr int scales = 12;
    double waves[scales][4]; // frequency, direction cosine and sine, phase
    for (int k = 0; k < scales; ++k) {
        const double angle = 2.4 * k;
        waves[k][0] = 0.03 * std::pow(2.0, k / 2.0);
        waves[k][1] = std::cos(angle);
        waves[k][2] = std::sin(angle);
        waves[k][3] = 1.7 * k;
    }
    std::vector<unsigned char> rgb(std::size_t(width) * std::size_t(height) * 3);
    unsigned char* out = rgb.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const double light = 0.55 + 0.3 * std::sin(u * 4.3 + v * 2.1) * std::cos(v * 3.1 - u);
            const bool ground = v > 0.58 + 0.08 * std::sin(u * 11.0);
            const bool disc = std::hypot(u - 0.68, v - 0.28) < 0.1;
            double texture = 0, shapes = 0;
            for (int k = 0; k < scales; ++k) {
                const double* w = waves[k];
                texture += std::sin(w[0] * (x * w[1] + y * w[2]) + w[3]);
                if (k < 6)
                    shapes += std::sin(w[0] * (x * w[2] - y * w[1]) + 2 * w[3]);
            }
            // Leaves and stones with hard edges, from a few dozen pixels to a few hundred.
            texture = 0.05 * texture + (shapes > 1.0 ? 0.12 : shapes < -1.2 ? -0.1 : 0.0);
            const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
            const double grain = double((hash * 2654435761u) >> 29) / 255.0 - 0.014;
            double r, g, b;
            if (disc) {
                r = 0.95, g = 0.85, b = 0.55;
            } else if (ground) {
                r = 0.3 + texture, g = 0.42 + texture, b = 0.24 + texture;
            } else {
                r = light * 0.6 + 0.3 * texture, g = light * 0.75 + 0.3 * texture, b = 0.55 + 0.4 * v + 0.3 * texture;
            }
            for (const double c : {r, g, b})
                *out++ = static_cast<unsigned char>(std::lround(std::clamp(c + grain, 0.0, 1.0) * 255));
        }
    VipsImage* image = vips_image_new_from_memory_copy(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR);
    if (image == nullptr)
        throw std::runtime_error(vips_error_buffer());
    image->Type = VIPS_INTERPRETATION_sRGB;
    return VipsImagePtr(image);
}

// The photo as a camera writes it: quality 92, colour at half size both
// ways, its EXIF orientation; with `p3` read as Display P3 by its profile.
void savePhoto(const QString& path, QSize stored, int orientation, bool p3)
{
    const VipsImagePtr picture = photoLike(stored.width(), stored.height());
    vips_image_set_int(picture.get(), VIPS_META_ORIENTATION, orientation);
    savePicture(picture.get(), path, path.endsWith(".png") ? QString() : QStringLiteral("[Q=92,subsample-mode=on]"));
    if (p3)
        writeBytes(path, withIccSegment(readBytes(path), builtInProfile("p3")));
}

// The original whole, upright, in sRGB, 8 bits.
VipsImagePtr uprightOriginal(const QString& path, bool p3)
{
    const VipsImagePtr loaded =
        made([&](VipsImage** out) {
            *out = vips_image_new_from_file(QFile::encodeName(path).constData(), nullptr);
            return *out == nullptr ? -1 : 0;
        });
    VipsImagePtr upright = made([&](VipsImage** out) { return vips_autorot(loaded.get(), out, nullptr); });
    if (p3)
        upright = made([&](VipsImage** out) {
            return vips_icc_transform(upright.get(), out, "srgb", "embedded", TRUE, nullptr);
        });
    return upright;
}

// Each output pixel the stored pixel nearest its centre.
QByteArray nearestNeighbour(VipsImage* original, QSize size)
{
    size_t bytes = 0;
    auto* pixels = static_cast<unsigned char*>(vips_image_write_to_memory(original, &bytes));
    const int width = vips_image_get_width(original), height = vips_image_get_height(original);
    std::vector<unsigned char> out(std::size_t(size.width()) * std::size_t(size.height()) * 3);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int sx = int((x + 0.5) * width / size.width()), sy = int((y + 0.5) * height / size.height());
            std::memcpy(out.data() + (std::size_t(y) * std::size_t(size.width()) + std::size_t(x)) * 3,
                        pixels + (std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * 3, 3);
        }
    g_free(pixels);
    const VipsImagePtr picture(vips_image_new_from_memory_copy(out.data(), out.size(), size.width(), size.height(), 3,
                                                               VIPS_FORMAT_UCHAR));
    return baselineJpeg(picture.get());
}

// Pictures made worse on purpose than today's (`today`, before its
// encode), each of which the bound must refuse.
struct Worse {
    const char* what;
    std::function<QByteArray(VipsImage* today, const QString& original, bool p3)> make;
};

const Worse worse[] = {
    {"quality 80", [](VipsImage* today, const QString&, bool) { return baselineJpeg(today, 80); }},
    {"0.5 px blur",
     [](VipsImage* today, const QString&, bool) {
         return baselineJpeg(made([&](VipsImage** out) {
                                 return vips_gaussblur(today, out, 0.5, "min_ampl", 0.001, nullptr);
                             }).get());
     }},
    {"half-pixel shift",
     [](VipsImage* today, const QString&, bool) {
         VipsInterpolate* bicubic = vips_interpolate_new("bicubic");
         VipsArrayInt* area = vips_array_int_newv(4, 0, 0, today->Xsize, today->Ysize);
         const VipsImagePtr shifted = made([&](VipsImage** out) {
             return vips_affine(today, out, 1.0, 0.0, 0.0, 1.0, "interpolate", bicubic, "odx", 0.5, "ody", 0.5,
                                "oarea", area, "extend", VIPS_EXTEND_COPY, nullptr);
         });
         vips_area_unref(VIPS_AREA(area));
         g_object_unref(bicubic);
         return baselineJpeg(shifted.get());
     }},
    {"nearest neighbour",
     [](VipsImage* today, const QString& original, bool p3) {
         return nearestNeighbour(uprightOriginal(original, p3).get(), {today->Xsize, today->Ysize});
     }},
};

struct Figures {
    double psnr[2];
    double ssim[2];
};

Figures figuresOf(const QByteArray& jpeg, const Rgb16 (&references)[2])
{
    const Rgb16 picture = rgb16OfJpeg(jpeg);
    Figures figures{};
    for (int r = 0; r < 2; ++r) {
        figures.psnr[r] = psnr(picture, references[r]);
        figures.ssim[r] = ssim(picture, references[r]);
    }
    return figures;
}

bool withinBound(const Figures& figures, const Figures& today)
{
    for (int r = 0; r < 2; ++r)
        if (figures.psnr[r] < today.psnr[r] - psnrBound || figures.ssim[r] < today.ssim[r] - ssimBound)
            return false;
    return true;
}

std::string row(const char* what, const Figures& figures, const Figures& today)
{
    char line[200];
    std::snprintf(line, sizeof line, "    %-18s %+6.2f dB %+8.4f   %+6.2f dB %+8.4f   %s", what,
                  figures.psnr[0] - today.psnr[0], figures.ssim[0] - today.ssim[0], figures.psnr[1] - today.psnr[1],
                  figures.ssim[1] - today.ssim[1], withinBound(figures, today) ? "within" : "refused");
    return line;
}

struct Case {
    const char* name;
    QSize stored;
    int orientation;
    bool p3;
    QSize box;
    QSize expected; // upright
};

// Sizes a camera or a phone makes, scaled down with the box so that the
// references stay quick: odd sides, reductions from 1.5 to 8, every turn
// of the EXIF tag, one turned that the pair decodes reduced, a Display P3
// profile; a phone's photo as it is; and a PNG, which libvips decodes.
const Case cases[] = {
    {"odd.jpg", {1343, 1007}, 1, false, {400, 270}, {360, 270}},
    {"turned-6.jpg", {1343, 1007}, 6, false, {400, 270}, {202, 270}},
    {"turned-8.jpg", {1341, 1005}, 8, false, {400, 270}, {202, 270}},
    {"turned-reduced-6.jpg", {2687, 2013}, 6, false, {400, 270}, {202, 270}},
    {"upside-down-3.jpg", {1343, 1007}, 3, false, {400, 270}, {360, 270}},
    {"display-p3.jpg", {1344, 1008}, 1, true, {400, 270}, {360, 270}},
    {"eighth.jpg", {1601, 1067}, 1, false, {200, 135}, {200, 133}},
    {"mild.jpg", {901, 599}, 1, false, {600, 405}, {600, 399}},
    {"phone.jpg", {4031, 3023}, 1, false, {1200, 810}, {1080, 810}},
    {"drawing.png", {1343, 1007}, 1, false, {400, 270}, {360, 270}},
};

// The photos of the cases and their references, made by ImageMagick.
class QualityBound : public testing::Test {
protected:
    void SetUp() override
    {
        magick_ = imageMagick();
        if (magick_.isEmpty())
            GTEST_SKIP() << "ImageMagick is not installed: no references";
        std::printf("  against today's picture:     Lanczos, gamma        EWA Lanczos, linear\n"
                    "                               PSNR      SSIM        PSNR      SSIM\n");
    }

    // The photo of `c`, written as a camera writes it.
    QByteArray photo(const Case& c)
    {
        const QString path = dir_.filePath(c.name);
        savePhoto(path, c.stored, c.orientation, c.p3);
        return QFile::encodeName(path);
    }

    void referencesAt(const Case& c, QSize size, Rgb16 (&references)[2])
    {
        for (const Reference reference : {Reference::GammaLanczos, Reference::LinearEwaLanczos}) {
            const QString png = dir_.filePath(QStringLiteral("reference-%1.png").arg(int(reference)));
            writeReference(magick_, dir_.filePath(c.name), size, reference, c.p3, png);
            references[int(reference)] = rgb16OfFile(png);
        }
    }

    QTemporaryDir dir_;

private:
    QString magick_;
};

} // namespace

TEST_F(QualityBound, TheImportsPicturesComeWithinTheBoundOfTodaysAndWorseOnesDoNot)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray original = photo(c);
        const QByteArray now = webJpeg(original, c.box);
        const VipsImagePtr todaysPicture = thumbnailPicture(original, c.box);
        const QByteArray today = baselineJpeg(todaysPicture.get());

        const Decoded out = [&] {
            writeBytes(dir_.filePath("out.jpg"), now);
            return decode(dir_.filePath("out.jpg"));
        }();
        EXPECT_EQ(out.size, c.expected);
        EXPECT_EQ(out.size, QSize(todaysPicture->Xsize, todaysPicture->Ysize));
        EXPECT_EQ(out.bands, 3);
        EXPECT_EQ(out.interpretation, VIPS_INTERPRETATION_sRGB);
        EXPECT_EQ(vips_image_get_typeof(out.image.get(), VIPS_META_ICC_NAME), 0u);

        Rgb16 references[2];
        referencesAt(c, out.size, references);
        const Figures todays = figuresOf(today, references);
        const Figures nows = figuresOf(now, references);
        std::printf("  %s (%d x %d, orientation %d) into %d x %d: today %.2f dB %.4f, %.2f dB %.4f\n", c.name,
                    c.stored.width(), c.stored.height(), c.orientation, out.size.width(), out.size.height(),
                    todays.psnr[0], todays.ssim[0], todays.psnr[1], todays.ssim[1]);
        std::printf("%s\n", row("import", nows, todays).c_str());
        EXPECT_TRUE(withinBound(nows, todays)) << row("import", nows, todays);
        for (const Worse& w : worse) {
            const Figures figures = figuresOf(w.make(todaysPicture.get(), dir_.filePath(c.name), c.p3), references);
            std::printf("%s\n", row(w.what, figures, todays).c_str());
            EXPECT_FALSE(withinBound(figures, todays)) << row(w.what, figures, todays);
        }
    }
}

// The modern presentation's pair: the image at twice the density, and the
// one in the box reduced from it, which also comes within the bound of the
// classic import's own picture in the box.
TEST_F(QualityBound, TheModernPresentationsPairComesWithinTheBoundOfTodaysPictures)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray original = photo(c);
        const WebJpegPair pair = webJpegPair(original, c.box, processDecodeBudget(), {});
        std::printf("  %s (%d x %d, orientation %d)\n", c.name, c.stored.width(), c.stored.height(), c.orientation);
        for (const QSize box : {c.box, doubleBox(c.box)}) {
            const VipsImagePtr todaysPicture = thumbnailPicture(original, box);
            const QSize size(todaysPicture->Xsize, todaysPicture->Ysize);
            const QByteArray& jpeg = box == c.box ? pair.single : pair.twice;
            EXPECT_EQ(rgb16OfJpeg(jpeg).size, size);
            Rgb16 references[2];
            referencesAt(c, size, references);
            const Figures todays = figuresOf(baselineJpeg(todaysPicture.get()), references);
            const Figures figures = figuresOf(jpeg, references);
            const char* what = box == c.box ? "pair, in the box" : "pair, at 2x";
            std::printf("%s\n", row(what, figures, todays).c_str());
            EXPECT_TRUE(withinBound(figures, todays)) << row(what, figures, todays);
            if (box == c.box) {
                const Figures classic = figuresOf(webJpeg(original, box), references);
                std::printf("%s\n", row("against classic", figures, classic).c_str());
                EXPECT_TRUE(withinBound(figures, classic)) << row("against classic", figures, classic);
            }
        }
    }
}

// The import's own decode gives its pictures the sizes libvips' thumbnail
// gives them, whatever the photo's size and turn: a size a pixel off would
// change what every page shows.
TEST(ReducedJpeg, FittedSizesAreTheThumbnailsOwn)
{
    QTemporaryDir dir;
    savePicture(solidPicture(64, 48, {90, 140, 200}).get(), dir.filePath("small.jpg"));
    const QByteArray small = readBytes(dir.filePath("small.jpg"));
    const qsizetype frame = small.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    const int sides[] = {599, 811, 1201, 1343, 1619, 2015, 2401, 3023, 4031, 4032, 6000, 8001, 9601, 12961};
    const QString path = dir.filePath("declared.jpg");
    for (const QSize box : {importBox(false), importBox(true), QSize(2400, 1620), QSize(400, 270)})
        for (const int width : sides)
            for (const int height : sides) {
                // Only the header is read: the size it declares is what counts.
                QByteArray jpeg = small;
                jpeg[frame + 5] = char(height >> 8);
                jpeg[frame + 6] = char(height);
                jpeg[frame + 7] = char(width >> 8);
                jpeg[frame + 8] = char(width);
                writeBytes(path, jpeg);
                for (const bool turned : {false, true}) {
                    const QSize asked = turned ? box.transposed() : box;
                    const VipsImagePtr thumbnail = made([&](VipsImage** out) {
                        return vips_thumbnail(QFile::encodeName(path).constData(), out, asked.width(), "height",
                                              asked.height(), "size", VIPS_SIZE_DOWN, "no_rotate", TRUE, nullptr);
                    });
                    EXPECT_EQ(thumbnailSize({width, height}, turned, box), QSize(thumbnail->Xsize, thumbnail->Ysize))
                        << width << " x " << height << (turned ? " turned" : "") << " in " << box.width() << " x "
                        << box.height();
                }
            }
}
