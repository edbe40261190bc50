// The Lanczos filter's loops for each instruction set give the same bytes,
// and rows decoded ahead of the filter do not overwrite those it still reads.
#include "photos/lanczos_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Grain and hard edges in every channel.
std::vector<unsigned char> noisy(QSize size)
{
    std::vector<unsigned char> rgb(std::size_t(size.width()) * std::size_t(size.height()) * 3);
    unsigned state = 12345;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        state = state * 1103515245u + 12345u;
        const bool edge = (i / 3 % std::size_t(size.width())) % 7 < 3;
        rgb[i] = static_cast<unsigned char>(edge ? (state >> 16) & 0xFF : (i % 3 == 0 ? 255 : 0));
    }
    return rgb;
}

// `picture` through the filter, its rows written `rowsAhead` at a time.
std::vector<unsigned char> fitted(const std::vector<unsigned char>& picture, QSize from, QSize to, double xScale,
                                  double yScale, int rowsAhead, const lanczos::Kernels& kernels)
{
    LanczosFit fit(from, to, xScale, yScale, rowsAhead, kernels);
    const std::size_t rowBytes = std::size_t(from.width()) * 3;
    for (int y = 0; y < from.height(); y += rowsAhead) {
        const int count = std::min(rowsAhead, from.height() - y);
        for (int i = 0; i < count; ++i)
            std::memcpy(fit.inputRow(i), picture.data() + rowBytes * std::size_t(y + i), rowBytes);
        fit.addRows(count);
    }
    return fit.pixels();
}

struct Shape {
    QSize from, to;
    double xScale, yScale;
};

// Reductions from 1 to 8, sides odd and even, rows shorter and longer than
// the wider loops' 32 bytes and not a multiple of them, one column or row out.
const Shape shapes[] = {
    {{3000, 2000}, {1200, 800}, 2.5, 2.5},
    {{2016, 1512}, {1080, 810}, 4032.0 / 2 / 1080, 3024.0 / 2 / 810},
    {{2016, 1512}, {1079, 809}, 4031.0 / 2 / 1079, 3023.0 / 2 / 809},
    {{601, 401}, {599, 399}, 601.0 / 599, 401.0 / 399},
    {{640, 480}, {80, 60}, 8.0, 8.0},
    {{7, 5}, {3, 2}, 7.0 / 3, 5.0 / 2},
    {{9, 300}, {1, 37}, 9.0, 300.0 / 37},
    {{33, 33}, {33, 33}, 1.0, 1.0},
};

TEST(LanczosFit, EveryMachineLoopGivesThePlainLoopsBytes)
{
    const std::vector<lanczos::Kernels> kernels = lanczos::machineKernels();
    ASSERT_STREQ(kernels.back().name, "plain");
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::to_string(s.from.width()) + " x " + std::to_string(s.from.height()) + " into " +
                     std::to_string(s.to.width()) + " x " + std::to_string(s.to.height()));
        const std::vector<unsigned char> picture = noisy(s.from);
        const std::vector<unsigned char> plain = fitted(picture, s.from, s.to, s.xScale, s.yScale, 1, kernels.back());
        ASSERT_EQ(plain.size(), std::size_t(s.to.width()) * std::size_t(s.to.height()) * 3);
        for (const lanczos::Kernels& k : kernels)
            for (const int ahead : {1, 8}) {
                SCOPED_TRACE(std::string(k.name) + ", rows " + std::to_string(ahead) + " ahead");
                EXPECT_TRUE(fitted(picture, s.from, s.to, s.xScale, s.yScale, ahead, k) == plain);
            }
    }
}

TEST(LanczosFit, AFlatPictureStaysFlatToTheEdges)
{
    const QSize from(301, 203), to(97, 65);
    std::vector<unsigned char> picture(std::size_t(from.width()) * std::size_t(from.height()) * 3);
    for (std::size_t i = 0; i < picture.size(); i += 3) {
        picture[i] = 200, picture[i + 1] = 3, picture[i + 2] = 117;
    }
    for (const lanczos::Kernels& k : lanczos::machineKernels()) {
        SCOPED_TRACE(k.name);
        const std::vector<unsigned char> out = fitted(picture, from, to, 301.0 / 97, 203.0 / 65, 8, k);
        for (std::size_t i = 0; i < out.size(); i += 3)
            ASSERT_TRUE(out[i] == 200 && out[i + 1] == 3 && out[i + 2] == 117) << "pixel " << i / 3;
    }
}

} // namespace
