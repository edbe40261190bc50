// The preview's averages, rounded without dividing, against plain integer
// division: a preview pixel one off would change what the window shows.
#include "slides/probe/preview_reducer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// What every preview pixel must be: each source pixel in the target pixel
// covering it, channels weighted by alpha, each sum over its weight
// rounded half up in integers.
QImage reference(const QImage& source, QSize target)
{
    struct Sum {
        quint64 red = 0, green = 0, blue = 0, alpha = 0, count = 0;
    };
    std::vector<Sum> sums(std::size_t(target.width() * target.height()));
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = source.pixel(x, y);
            Sum& sum = sums[std::size_t(qint64(y) * target.height() / source.height() * target.width()
                                        + qint64(x) * target.width() / source.width())];
            const quint64 a = qAlpha(pixel);
            sum.red += qRed(pixel) * a;
            sum.green += qGreen(pixel) * a;
            sum.blue += qBlue(pixel) * a;
            sum.alpha += a;
            ++sum.count;
        }
    QImage image(target, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const auto rounded = [](quint64 sum, quint64 over) { return int((2 * sum + over) / (2 * over)); };
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const Sum& sum = sums[std::size_t(y * target.width() + x)];
            if (sum.alpha > 0)
                image.setPixel(x, y, qRgba(rounded(sum.red, sum.alpha), rounded(sum.green, sum.alpha),
                                           rounded(sum.blue, sum.alpha), rounded(sum.alpha, sum.count)));
        }
    return image;
}

QImage reduced(const QImage& source, QSize target)
{
    PreviewReducer reducer(source.size(), target);
    for (int y = 0; y < source.height(); ++y)
        reducer.addRow(y, reinterpret_cast<const QRgb*>(source.constScanLine(y)));
    return reducer.finish();
}

} // namespace

TEST(PreviewRounding, EveryAverageIsRoundedAsIntegersRoundIt)
{
    std::mt19937 random(7);
    // Bins of 1 to 4 pixels as the photos give them, of 9 and of more than
    // 16 (past the opaque tables), opaque, translucent and mixed; the
    // channels of a few levels only, so that many sums fall half way.
    struct Case {
        QSize source, target;
        int alphaLevels; // 1: opaque
    };
    const Case cases[] = {{{300, 203}, {240, 162}, 1}, {{300, 203}, {240, 162}, 3},  {{90, 60}, {30, 20}, 1},
                          {{90, 60}, {30, 20}, 4},     {{100, 77}, {19, 14}, 1},    {{100, 77}, {19, 14}, 2},
                          {{7, 5}, {3, 2}, 256}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.source.width() << " x " << test.source.height() << " alpha levels "
                                        << test.alphaLevels);
        QImage source(test.source, QImage::Format_ARGB32);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                const auto level = [&] { return int(random() % 4) * 85; };
                const int alpha = test.alphaLevels == 1 ? 255 : int(random() % test.alphaLevels) * 255 / std::max(1, test.alphaLevels - 1);
                source.setPixel(x, y, qRgba(level(), level(), level(), alpha));
            }
        const QImage expected = reference(source, test.target), got = reduced(source, test.target);
        ASSERT_EQ(got.size(), expected.size());
        int wrong = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (got.pixel(x, y) != expected.pixel(x, y) && wrong++ < 3)
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << got.pixel(x, y) << " for "
                                  << expected.pixel(x, y);
        EXPECT_EQ(wrong, 0);
    }
}
