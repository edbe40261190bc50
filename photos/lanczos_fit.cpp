#include "photos/lanczos_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr int lobes = 3;
constexpr int weightBits = 14;
// Bits of fraction the vertical filter's sums keep for the horizontal one.
constexpr int middleBits = 6;

double lanczos(double t)
{
    t = std::fabs(t);
    if (t < 1e-9)
        return 1.0;
    if (t >= lobes)
        return 0.0;
    const double pt = std::numbers::pi * t;
    return lobes * std::sin(pt) * std::sin(pt / lobes) / (pt * pt);
}

unsigned char clamped(int32_t value)
{
    return static_cast<unsigned char>(std::clamp(value, 0, 255));
}

} // namespace

std::vector<LanczosFit::Taps> LanczosFit::tapsFor(int from, int to, double scale)
{
    const double support = lobes * scale;
    std::vector<Taps> taps(static_cast<std::size_t>(to));
    for (int x = 0; x < to; ++x) {
        const double centre = (x + 0.5) * scale - 0.5;
        const int low = int(std::floor(centre - support)) + 1, high = int(std::ceil(centre + support)) - 1;
        const int first = std::clamp(low, 0, from - 1), last = std::clamp(high, 0, from - 1);
        std::vector<double> weights(std::size_t(last - first + 1));
        double sum = 0;
        for (int i = low; i <= high; ++i) {
            const double w = lanczos((i - centre) / scale);
            weights[std::size_t(std::clamp(i, 0, from - 1) - first)] += w;
            sum += w;
        }
        Taps& tap = taps[std::size_t(x)];
        tap.first = first;
        tap.weights.resize(weights.size());
        int total = 0;
        std::size_t largest = 0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            tap.weights[i] = static_cast<int16_t>(std::lround(weights[i] / sum * (1 << weightBits)));
            total += tap.weights[i];
            if (std::abs(tap.weights[i]) > std::abs(tap.weights[largest]))
                largest = i;
        }
        // The weights sum to exactly one, so that a flat picture stays flat.
        tap.weights[largest] = static_cast<int16_t>(tap.weights[largest] + (1 << weightBits) - total);
    }
    return taps;
}

LanczosFit::LanczosFit(QSize from, QSize to, double xScale, double yScale)
    : from_(from), to_(to), columns_(tapsFor(from.width(), to.width(), xScale)),
      rows_(tapsFor(from.height(), to.height(), yScale)),
      out_(std::size_t(to.width()) * std::size_t(to.height()) * 3)
{
    for (const Taps& row : rows_)
        span_ = std::max(span_, int(row.weights.size()));
    const std::size_t rowBytes = std::size_t(from.width()) * 4;
    held_.resize(rowBytes * std::size_t(span_));
    sums_.resize(rowBytes);
    middle_.resize(rowBytes);
}

void LanczosFit::addRow(const unsigned char* rgbx)
{
    if (received_ >= from_.height())
        return;
    const std::size_t rowBytes = std::size_t(from_.width()) * 4;
    std::memcpy(held_.data() + rowBytes * std::size_t(received_ % span_), rgbx, rowBytes);
    ++received_;
    // An output row is made once the last input row it reads has come.
    while (emitted_ < to_.height()) {
        const Taps& row = rows_[std::size_t(emitted_)];
        if (row.first + int(row.weights.size()) > received_)
            break;
        emitRow(emitted_++);
    }
}

void LanczosFit::emitRow(int y)
{
    const Taps& taps = rows_[std::size_t(y)];
    const std::size_t rowBytes = std::size_t(from_.width()) * 4;
    // Row by row over the whole width, which the compiler turns into vector code.
    int32_t* sums = sums_.data();
    std::fill(sums_.begin(), sums_.end(), 1 << (weightBits - middleBits - 1));
    for (std::size_t i = 0; i < taps.weights.size(); ++i) {
        const unsigned char* row = held_.data() + rowBytes * std::size_t((taps.first + int(i)) % span_);
        const int32_t weight = taps.weights[i];
        for (std::size_t k = 0; k < rowBytes; ++k)
            sums[k] += weight * row[k];
    }
    int16_t* middle = middle_.data();
    for (std::size_t k = 0; k < rowBytes; ++k)
        middle[k] = static_cast<int16_t>(sums[k] >> (weightBits - middleBits));

    constexpr int shift = weightBits + middleBits;
    unsigned char* out = out_.data() + std::size_t(y) * std::size_t(to_.width()) * 3;
    for (const Taps& column : columns_) {
        const int16_t* pixel = middle + std::size_t(column.first) * 4;
        int32_t sum[4] = {1 << (shift - 1), 1 << (shift - 1), 1 << (shift - 1), 1 << (shift - 1)};
        for (const int16_t weight : column.weights) {
            for (int c = 0; c < 4; ++c)
                sum[c] += int32_t(weight) * pixel[c];
            pixel += 4;
        }
        for (int c = 0; c < 3; ++c)
            *out++ = clamped(sum[c] >> shift);
    }
}
