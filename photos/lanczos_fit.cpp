#include "photos/lanczos_fit.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <tuple>

namespace {

constexpr int lobes = 3;

double lanczos3(double t)
{
    t = std::fabs(t);
    if (t < 1e-9)
        return 1.0;
    if (t >= lobes)
        return 0.0;
    const double pt = std::numbers::pi * t;
    return lobes * std::sin(pt) * std::sin(pt / lobes) / (pt * pt);
}

std::vector<lanczos::Taps> workedOut(int from, int to, double scale, std::size_t multiple, double offset)
{
    const double support = lobes * scale;
    std::vector<lanczos::Taps> taps(static_cast<std::size_t>(to));
    std::vector<double> weights;
    std::vector<int16_t> fixed;
    for (int x = 0; x < to; ++x) {
        const double centre = (x + 0.5) * scale - 0.5 + offset;
        const int low = int(std::floor(centre - support)) + 1, high = int(std::ceil(centre + support)) - 1;
        const int first = std::clamp(low, 0, from - 1), last = std::clamp(high, 0, from - 1);
        weights.assign(std::size_t(last - first + 1), 0.0);
        double sum = 0;
        for (int i = low; i <= high; ++i) {
            const double w = lanczos3((i - centre) / scale);
            weights[std::size_t(std::clamp(i, 0, from - 1) - first)] += w;
            sum += w;
        }
        fixed.assign((weights.size() + multiple - 1) / multiple * multiple, 0);
        int total = 0;
        std::size_t largest = 0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            fixed[i] = static_cast<int16_t>(std::lround(weights[i] / sum * (1 << lanczos::weightBits)));
            total += fixed[i];
            if (std::abs(fixed[i]) > std::abs(fixed[largest]))
                largest = i;
        }
        // The weights sum to exactly one, so that a flat picture stays flat.
        fixed[largest] = static_cast<int16_t>(fixed[largest] + (1 << lanczos::weightBits) - total);
        lanczos::Taps& tap = taps[std::size_t(x)];
        tap.first = first;
        for (std::size_t i = 0; i < fixed.size(); i += 2)
            tap.pairs.push_back(int32_t(uint32_t(uint16_t(fixed[i])) | (uint32_t(uint16_t(fixed[i + 1])) << 16)));
    }
    return taps;
}

// The taps of the filters worked out last. An import's photos come in a
// few sizes, mostly one camera's, and working their taps out again (two
// sines a weight) took a twentieth of the time of the pair of pictures.
struct TapsMemo {
    using Key = std::tuple<int, int, double, std::size_t, double>;
    static constexpr std::size_t kept = 48;
    std::mutex mutex;
    std::vector<std::pair<Key, std::vector<lanczos::Taps>>> entries; // the newest last
};

} // namespace

std::vector<lanczos::Taps> LanczosFit::tapsFor(int from, int to, double scale, std::size_t multiple, double offset)
{
    static TapsMemo memo;
    const TapsMemo::Key key{from, to, scale, multiple, offset};
    {
        const std::lock_guard<std::mutex> lock(memo.mutex);
        for (const auto& [seen, taps] : memo.entries)
            if (seen == key)
                return taps;
    }
    std::vector<lanczos::Taps> taps = workedOut(from, to, scale, multiple, offset);
    const std::lock_guard<std::mutex> lock(memo.mutex);
    if (memo.entries.size() == TapsMemo::kept)
        memo.entries.erase(memo.entries.begin());
    memo.entries.emplace_back(key, taps);
    return taps;
}

LanczosFit::LanczosFit(QSize from, QSize to, double xScale, double yScale, int rowsAhead,
                       const lanczos::Kernels& kernels)
    : from_(from), to_(to), kernels_(kernels), columns_(tapsFor(from.width(), to.width(), xScale, 4)),
      rows_(tapsFor(from.height(), to.height(), yScale, 2)),
      out_(std::size_t(to.width()) * std::size_t(to.height()) * 3)
{
    std::size_t span = 0;
    for (const lanczos::Taps& row : rows_)
        span = std::max(span, row.pairs.size() * 2);
    heldRows_ = int(span) + rowsAhead;
    rowBytes_ = (std::size_t(from.width()) * 3 + 31) / 32 * 32;
    held_.resize(rowBytes_ * std::size_t(heldRows_));
    rowsRead_.resize(span);
    // The last column's weights of nothing may reach three pixels past the
    // row, and the horizontal filter reads four pixels at a time.
    middlePixels_ = (std::size_t(from.width()) + 4 + 3) / 4 * 4;
    middle_.resize(std::max(rowBytes_, middlePixels_ * 3) + 16);
    scratch_.resize(middlePixels_ * 8);
}

unsigned char* LanczosFit::inputRow(int i)
{
    return held_.data() + rowBytes_ * std::size_t((received_ + i) % heldRows_);
}

void LanczosFit::addRows(int count)
{
    received_ = std::min(from_.height(), received_ + count);
    // An output row is made once the last input row it reads has come.
    while (emitted_ < to_.height() && lanczos::rowReady(rows_[std::size_t(emitted_)], received_, from_.height()))
        emitRow(emitted_++);
}

void LanczosFit::emitRow(int y)
{
    const lanczos::Taps& taps = rows_[std::size_t(y)];
    lanczos::pointRowsRead(taps, from_.height(), held_.data(), rowBytes_, heldRows_, rowsRead_.data());
    kernels_.vertical(rowsRead_.data(), taps.pairs.data(), taps.pairs.size(), rowBytes_, middle_.data());
    kernels_.horizontal(middle_.data(), middlePixels_, scratch_.data(), columns_.data(), columns_.size(),
                        out_.data() + std::size_t(y) * std::size_t(to_.width()) * 3);
}
