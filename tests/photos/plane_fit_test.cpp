// A streamed plane holds only the rows not let go: whether its reader lets
// them go at once, late, or never, it must give the rows of a plane fitted
// whole; and the plane's loops for each instruction set give the same bytes.
#include "photos/plane_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::vector<unsigned char> grain(QSize size)
{
    std::vector<unsigned char> samples(std::size_t(size.width()) * std::size_t(size.height()));
    unsigned state = 777;
    for (unsigned char& sample : samples) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<unsigned char>(state >> 16);
    }
    return samples;
}

// A plane of grain, and it fitted whole, its rows added one at a time.
struct Fitted {
    const QSize from{301, 997}, to{150, 410};
    const double xScale = double(from.width()) / to.width(), yScale = double(from.height()) / to.height();
    const std::vector<unsigned char> input = grain(from);
    PlaneFit whole{from, to, xScale, yScale};

    Fitted()
    {
        for (int y = 0; y < from.height(); ++y)
            whole.addRow(inputRow(y));
    }
    const unsigned char* inputRow(int y) const { return input.data() + std::size_t(y) * std::size_t(from.width()); }
};

} // namespace

TEST(PlaneFit, AStreamedPlaneGivesTheRowsOfTheWholeOne)
{
    Fitted fitted;
    const QSize from = fitted.from, to = fitted.to;
    ASSERT_EQ(fitted.whole.rowsMade(), to.height());
    // Each row read and let go as soon as made; a hundred rows late, past
    // the rows a streamed plane holds at first; only once all are made.
    for (const int lag : {0, 100, to.height()}) {
        SCOPED_TRACE(testing::Message() << "read " << lag << " rows late");
        PlaneFit streamed(from, to, fitted.xScale, fitted.yScale, {}, true);
        std::vector<unsigned char> read;
        const auto readUpTo = [&](int end) {
            for (int row = int(read.size()) / to.width(); row < end; ++row)
                read.insert(read.end(), streamed.row(row), streamed.row(row) + to.width());
            streamed.release(end);
        };
        for (int y = 0; y < from.height(); ++y) {
            streamed.addRow(fitted.inputRow(y));
            readUpTo(std::max(0, streamed.rowsMade() - lag));
        }
        readUpTo(streamed.rowsMade());
        EXPECT_EQ(read, fitted.whole.samples());
    }
}

TEST(PlaneFit, RowsWrittenInPlaceGiveTheRowsOfRowsAdded)
{
    Fitted fitted;
    const QSize from = fitted.from, to = fitted.to;
    // As a decoder writes them: sixteen rows at once, each wider than the
    // plane, the last sixteen past the bottom edge too, the samples past the
    // plane's edges anything.
    const PlaneFit::Ahead ahead{16, 336};
    PlaneFit written(from, to, fitted.xScale, fitted.yScale, {}, false, ahead);
    for (int first = 0; first < from.height(); first += ahead.rows) {
        for (int i = 0; i < ahead.rows; ++i) {
            unsigned char* row = written.rowToWrite(i);
            std::fill(row, row + ahead.width, static_cast<unsigned char>(0xEE));
            if (first + i < from.height())
                std::copy_n(fitted.inputRow(first + i), from.width(), row);
        }
        written.rowsWritten(std::min(ahead.rows, from.height() - first));
    }
    ASSERT_EQ(written.rowsMade(), to.height());
    EXPECT_EQ(written.samples(), fitted.whole.samples());
}

TEST(PlaneFit, EveryMachineLoopGivesThePlainLoopsBytes)
{
    const std::vector<lanczos::Kernels> kernels = lanczos::machineKernels();
    ASSERT_STREQ(kernels.back().name, "plain");
    // Reductions whose columns weigh 8, 16, 24 and 40 samples, and widths
    // that end on part of a group of columns.
    for (const auto& [from, to] : {std::pair{QSize(61, 17), QSize(53, 9)}, std::pair{QSize(250, 40), QSize(101, 16)},
                                   std::pair{QSize(350, 30), QSize(99, 10)}, std::pair{QSize(700, 20), QSize(107, 7)}}) {
        SCOPED_TRACE(testing::Message() << from.width() << " x " << from.height() << " into " << to.width() << " x "
                                        << to.height());
        const std::vector<unsigned char> input = grain(from);
        const auto fitted = [&](const lanczos::Kernels& k) {
            PlaneFit fit(from, to, double(from.width()) / to.width(), double(from.height()) / to.height(), {}, false, {},
                         k);
            for (int y = 0; y < from.height(); ++y)
                fit.addRow(input.data() + std::size_t(y) * std::size_t(from.width()));
            return fit.samples();
        };
        const std::vector<unsigned char> plain = fitted(kernels.back());
        for (const lanczos::Kernels& k : kernels)
            EXPECT_EQ(fitted(k), plain) << k.name;
    }
}
