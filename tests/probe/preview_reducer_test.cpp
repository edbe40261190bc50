/*
 * Checks PreviewReducer, which averages source pixels into the bins of a smaller target picture. A
 * reducer is made from the source and target sizes, fed by rows or by single pixels, and then
 * asked for its image with finish(). The tests cover exact and uneven ratios, alpha weighting,
 * feeding order, bins left unfed, and targets larger than the source or empty.
 */
#include "slides/probe/preview_reducer.h"
#include "tests/probe/picture_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr QRgb red = 0xffff0000, blue = 0xff0000ff;

// Feeds a whole picture row by row.
QImage reduceRows(const QImage& picture, QSize target)
{
    // addRow() takes QRgb values, and only a 32-bit format lets a scan line be read as such, so
    // the conversion must come before the cast.
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    PreviewReducer reducer(source.size(), target);
    for (int y = 0; y < source.height(); ++y)
        reducer.addRow(y, reinterpret_cast<const QRgb*>(source.constScanLine(y)));
    return reducer.finish();
}

TEST(PreviewReducer, HalvesStayHalvesAtEveryRatio)
{
    // The widths shrink by 2, 5, 25 and 1. The source's middle falls on a bin edge each time, so a
    // blended pixel there would show a bin reaching too far.
    const struct {
        QSize source, target;
    } cases[] = {
        {{480, 360}, {240, 180}}, {{1200, 810}, {240, 162}}, {{6000, 10}, {240, 1}}, {{240, 180}, {240, 180}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << " x " << c.source.height());
        const QImage preview = reduceRows(halves(c.source, red, blue), c.target);
        ASSERT_EQ(preview.size(), c.target);
        EXPECT_EQ(preview.format(), QImage::Format_ARGB32);
        for (int y = 0; y < c.target.height(); ++y)
            for (int x = 0; x < c.target.width(); ++x)
                ASSERT_EQ(preview.pixel(x, y), x < c.target.width() / 2 ? red : blue) << x << ", " << y;
    }
}

TEST(PreviewReducer, AveragesWeightedByAlpha)
{
    // A transparent pixel's colour must not tint its bin; the alpha is the mean.
    const QRgb row[] = {qRgba(255, 0, 0, 0), qRgba(0, 0, 255, 255), qRgba(0, 255, 0, 255), qRgba(200, 100, 0, 255)};
    PreviewReducer reducer({4, 1}, {2, 1});
    reducer.addRow(0, row);
    const QImage preview = reducer.finish();
    // The red pixel has alpha 0 and so no weight, which leaves pure blue; the alpha is 255 / 2 =
    // 127.5, rounded to 128. In the second bin both pixels weigh the same: red 200 / 2 = 100,
    // green 355 / 2 = 177.5, rounded to 178.
    EXPECT_EQ(preview.pixel(0, 0), qRgba(0, 0, 255, 128));
    EXPECT_EQ(preview.pixel(1, 0), qRgba(100, 178, 0, 255));
}

TEST(PreviewReducer, ScatteredPixelsMatchRowsAndUnfedStaysTransparent)
{
    QImage picture(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            picture.setPixel(x, y, qRgba(x * 30, y * 50, 90, 100 + 20 * x));
    PreviewReducer reducer({7, 5}, {3, 2});
    // Rows come bottom up and columns in the order 0, 3, 6, 2, 5, 1, 4. As 3 and 7 share no
    // factor, each pixel is fed exactly once.
    for (int y = 4; y >= 0; --y)
        for (int x = 0; x < 7; ++x)
            reducer.addPixel((x * 3) % 7, y, picture.pixel((x * 3) % 7, y));
    EXPECT_EQ(reducer.finish(), reduceRows(picture, {3, 2}));

    PreviewReducer partial({4, 4}, {2, 2});
    partial.addPixel(0, 0, red);
    partial.addPixel(4, 0, blue); // outside the source: ignored
    const QImage preview = partial.finish();
    // One of the bin's four pixels was fed, yet the result is full red: the mean is taken over the
    // pixels fed, not over the bin's area.
    EXPECT_EQ(preview.pixel(0, 0), red);
    EXPECT_EQ(preview.pixel(1, 0), 0u);
    EXPECT_EQ(preview.pixel(1, 1), 0u);
}

TEST(PreviewReducer, SmallerSourceIsStretchedToTheTarget)
{
    // Each source pixel must fill a block of 2 x 2, leaving no target pixel unfed.
    const QImage preview = reduceRows(halves({2, 1}, red, blue), {4, 2});
    ASSERT_EQ(preview.size(), QSize(4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(preview.pixel(x, y), x < 2 ? red : blue);
}

TEST(PreviewReducer, EmptyTargetGivesNullImage)
{
    PreviewReducer reducer({10, 10}, {0, 0});
    const QRgb row[10] = {};
    reducer.addRow(0, row);
    EXPECT_TRUE(reducer.finish().isNull());
}

} // namespace
