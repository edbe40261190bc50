#include "slides/probe/area_reducer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Noise: every pixel unlike its neighbours, so that a weight given to the
// wrong source pixel, row or column shows.
QImage noise(QSize size, unsigned seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            image.setPixel(x, y, qRgb(int(seed >> 24), int(seed >> 16) & 255, int(seed >> 8) & 255));
        }
    return image;
}

// The exact area average, in doubles: each target pixel the mean of the
// source area it covers, fractions of pixels at its edges counted as such.
QRgb areaAverage(const QImage& source, QSize target, int tx, int ty)
{
    const double sx = double(source.width()) / target.width(), sy = double(source.height()) / target.height();
    const double left = tx * sx, right = (tx + 1) * sx, top = ty * sy, bottom = (ty + 1) * sy;
    double sums[3] = {}, area = 0;
    for (int y = int(top); y < std::min(double(source.height()), std::ceil(bottom)); ++y)
        for (int x = int(left); x < std::min(double(source.width()), std::ceil(right)); ++x) {
            const double part = (std::min(right, x + 1.0) - std::max(left, double(x)))
                * (std::min(bottom, y + 1.0) - std::max(top, double(y)));
            const QRgb pixel = source.pixel(x, y);
            sums[0] += part * qRed(pixel);
            sums[1] += part * qGreen(pixel);
            sums[2] += part * qBlue(pixel);
            area += part;
        }
    return qRgb(int(std::lround(sums[0] / area)), int(std::lround(sums[1] / area)), int(std::lround(sums[2] / area)));
}

} // namespace

// At the ratios libjpeg's scaling leaves (from none to a few times) and on
// odd sizes, every target pixel is the exact area average, but for the
// rounding of the parts of pixels to 1/256.
TEST(AreaReducer, GivesEachTargetPixelTheAverageOfTheAreaItCovers)
{
    const struct {
        QSize source, target;
    } cases[] = {{{600, 405}, {474, 320}}, {{37, 23}, {19, 11}}, {{64, 48}, {64, 48}}, {{1, 1}, {1, 1}},
                 {{5, 3}, {1, 1}},         {{750, 31}, {480, 3}}, {{39, 2048}, {1, 80}}, {{603, 7}, {601, 7}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << " x " << c.source.height() << " to "
                                        << c.target.width() << " x " << c.target.height());
        const QImage source = noise(c.source, unsigned(c.source.width() * 7 + c.target.height()));
        const QImage reduced = AreaReducer::reduced(source, c.target);
        ASSERT_EQ(reduced.size(), c.target);
        EXPECT_EQ(reduced.format(), QImage::Format_RGB32);
        int worst = 0;
        for (int y = 0; y < c.target.height(); ++y)
            for (int x = 0; x < c.target.width(); ++x) {
                const QRgb expected = areaAverage(source, c.target, x, y), actual = reduced.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(actual) - qRed(expected)),
                                  std::abs(qGreen(actual) - qGreen(expected)),
                                  std::abs(qBlue(actual) - qBlue(expected))});
                ASSERT_EQ(qAlpha(actual), 255);
            }
        EXPECT_LE(worst, 1);
    }
    // A picture too thin for the preview has none, as the preview's reducer gives.
    EXPECT_TRUE(AreaReducer::reduced(noise({480, 1}, 3), {240, 0}).isNull());
}

// The rows the decoder could not give (a file cut short) are black, and so
// is what reaches into them; no row is taken for another.
TEST(AreaReducer, RowsNeverFedCountAsBlack)
{
    const QImage source = noise({90, 60}, 7);
    AreaReducer reducer(source.size(), {45, 30});
    for (int y = 0; y < 30; ++y)
        reducer.addRow(y, reinterpret_cast<const QRgb*>(source.constScanLine(y)));
    reducer.addRow(60, reinterpret_cast<const QRgb*>(source.constScanLine(0))); // past the end: ignored
    const QImage reduced = reducer.finish();
    const QImage whole = AreaReducer::reduced(source, {45, 30});
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 45; ++x)
            ASSERT_EQ(reduced.pixel(x, y), y < 15 ? whole.pixel(x, y) : qRgb(0, 0, 0)) << x << ", " << y;
}

// The processor's own loops give the bytes of the loops every x86-64
// processor has, whether a column covers less than one source pixel, about
// two or many, on odd widths and on widths under a register's pixels.
TEST(AreaReducer, FastestLoopsGiveTheBaselineBytes)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "this processor has no AVX2: its loops are the baseline ones";
#else
    GTEST_SKIP() << "no loops other than the baseline ones here";
#endif
    const struct {
        QSize source, target;
    } cases[] = {{{600, 405}, {474, 320}}, {{474, 320}, {240, 162}}, {{603, 7}, {601, 7}},
                 {{750, 31}, {480, 3}},    {{37, 23}, {19, 11}},     {{3, 5}, {2, 4}},
                 {{1, 9}, {1, 2}},         {{1280, 40}, {20, 40}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << " x " << c.source.height() << " to "
                                        << c.target.width() << " x " << c.target.height());
        const QImage source = noise(c.source, unsigned(c.source.height() * 5 + c.target.width()));
        const QImage fastest = AreaReducer::reduced(source, c.target, AreaReducer::Loops::Fastest);
        const QImage baseline = AreaReducer::reduced(source, c.target, AreaReducer::Loops::Baseline);
        ASSERT_EQ(fastest.size(), c.target);
        const std::size_t rowBytes = std::size_t(c.target.width()) * 4;
        for (int y = 0; y < c.target.height(); ++y)
            ASSERT_EQ(std::memcmp(fastest.constScanLine(y), baseline.constScanLine(y), rowBytes), 0) << "row " << y;
    }
}
