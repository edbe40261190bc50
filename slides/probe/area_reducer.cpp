#include "slides/probe/area_reducer.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KELVORA_AREA_AVX2 1
#endif

namespace {

using Lanes = AreaReducer::Lanes;
using Pixel = quint8 __attribute__((vector_size(4)));
using Signed = qint32 __attribute__((vector_size(16)));
using Floats = AreaReducer::Floats;

// sums[x] += weight * the bytes of row[x], and what is left of each pixel,
// (256 - weight) times it, into rest[x] when `rest` is there: the first
// sums of the next target row, which only the last source row of a target
// row reaches. The bytes are multiplied in 16 bits (255 x 256 fits), four
// pixels at a time where the processor has SSE2.
void addWeighted(Lanes* sums, Lanes* rest, const QRgb* row, int width, quint16 weight)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), factor = _mm_set1_epi16(qint16(weight));
    const auto add = [&](__m128i low, __m128i high) {
        auto* at = reinterpret_cast<__m128i*>(sums + x);
        _mm_store_si128(at, _mm_add_epi32(_mm_load_si128(at), _mm_unpacklo_epi16(low, zero)));
        _mm_store_si128(at + 1, _mm_add_epi32(_mm_load_si128(at + 1), _mm_unpackhi_epi16(low, zero)));
        _mm_store_si128(at + 2, _mm_add_epi32(_mm_load_si128(at + 2), _mm_unpacklo_epi16(high, zero)));
        _mm_store_si128(at + 3, _mm_add_epi32(_mm_load_si128(at + 3), _mm_unpackhi_epi16(high, zero)));
    };
    const auto put = [&](__m128i low, __m128i high) {
        auto* at = reinterpret_cast<__m128i*>(rest + x);
        _mm_store_si128(at, _mm_unpacklo_epi16(low, zero));
        _mm_store_si128(at + 1, _mm_unpackhi_epi16(low, zero));
        _mm_store_si128(at + 2, _mm_unpacklo_epi16(high, zero));
        _mm_store_si128(at + 3, _mm_unpackhi_epi16(high, zero));
    };
    for (; x + 4 <= width; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
        const __m128i lowMine = _mm_mullo_epi16(low, factor), highMine = _mm_mullo_epi16(high, factor);
        add(lowMine, highMine);
        if (rest)
            put(_mm_sub_epi16(_mm_slli_epi16(low, 8), lowMine), _mm_sub_epi16(_mm_slli_epi16(high, 8), highMine));
    }
#endif
    for (; x < width; ++x) {
        Pixel bytes;
        std::memcpy(&bytes, row + x, sizeof bytes);
        const Lanes pixel = __builtin_convertvector(bytes, Lanes);
        sums[x] += pixel * quint32(weight);
        if (rest)
            rest[x] = pixel * quint32(256 - weight);
    }
}

#ifdef KELVORA_AREA_AVX2
// addWeighted() two pixels a register: each byte widened to 32 bits, where
// its product with the weight (at most 255 x 256) fills the low half alone,
// so that a 16-bit multiply gives it; the sums are those of addWeighted().
__attribute__((target("avx2"))) void avx2AddWeighted(Lanes* sums, Lanes* rest, const QRgb* row, int width,
                                                     quint16 weight)
{
    const __m256i factor = _mm256_set1_epi32(weight);
    int x = 0;
    for (; x + 2 <= width; x += 2) {
        const __m256i pixels =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)));
        const __m256i mine = _mm256_mullo_epi16(pixels, factor);
        auto* at = reinterpret_cast<__m256i*>(sums + x);
        _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), mine));
        if (rest)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rest + x),
                                _mm256_sub_epi32(_mm256_slli_epi32(pixels, 8), mine));
    }
    if (x < width)
        addWeighted(sums + x, rest ? rest + x : nullptr, row + x, width - x, weight);
}
#endif

// The four channels rounded to the bytes of a pixel, in the order they came.
QRgb packed(Floats channels)
{
#ifdef __SSE2__
    // Rounding and packing in three instructions, where the compiler alone
    // moves each channel out on its own.
    const __m128i rounded = _mm_cvtps_epi32(__m128(channels));
    const __m128i words = _mm_packs_epi32(rounded, rounded);
    return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    const Pixel bytes = __builtin_convertvector(__builtin_convertvector(channels + 0.5f, Signed), Pixel);
    QRgb value;
    std::memcpy(&value, &bytes, sizeof value);
    return value;
#endif
}

#ifdef KELVORA_AREA_AVX2
// The columns of a target row from the first, two at a time, as the loop
// of AreaReducer::emitRow() makes them one at a time, with the same
// operations in the same order; the columns done, and what the last one
// leaves to the next in `carried`.
__attribute__((target("avx2"))) int avx2EmitPairs(const AreaReducer::ColumnPair* pairs,
                                                  const AreaReducer::Column* columns, int count, const Lanes* sums,
                                                  float rowScale, QRgb* out, Floats& carried)
{
    const char* bytes = reinterpret_cast<const char*>(sums);
    const auto at = [&](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset)); };
    const auto load = [&](int x) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x)); };
    const auto wholeOf = [&](const AreaReducer::Column& column) {
        __m128i whole = load(column.whole);
        for (int more = column.next; more < column.last; ++more)
            whole = _mm_add_epi32(whole, load(more));
        return whole;
    };
    const __m256 scaleOfRow = _mm256_set1_ps(rowScale);
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    __m128 carry = __m128(carried);
    int x = 0;
    for (; x + 2 <= count; x += 2) {
        const AreaReducer::ColumnPair& pair = pairs[x / 2];
        const __m256i summed = pair.simple ? _mm256_set_m128i(at(pair.whole[1]), at(pair.whole[0]))
                                           : _mm256_set_m128i(wholeOf(columns[x + 1]), wholeOf(columns[x]));
        const __m256 whole = _mm256_cvtepi32_ps(summed);
        const __m256 edge = _mm256_cvtepi32_ps(_mm256_set_m128i(at(pair.last[1]), at(pair.last[0])));
        const __m256 left = _mm256_mul_ps(edge, __m256(pair.rest));
        const __m256 carriedIn = _mm256_set_m128(_mm256_castps256_ps128(left), carry);
        const __m256 total = _mm256_add_ps(_mm256_add_ps(whole, _mm256_mul_ps(edge, __m256(pair.first))), carriedIn);
        carry = _mm256_extractf128_ps(left, 1);
        const __m256 scaled = _mm256_mul_ps(_mm256_mul_ps(total, __m256(pair.scale)), scaleOfRow);
        const __m256i rounded = _mm256_cvtps_epi32(scaled);
        const __m256i words = _mm256_packs_epi32(rounded, rounded);
        const __m256i packedBytes = _mm256_packus_epi16(words, words);
        const __m128i two =
            _mm_unpacklo_epi32(_mm256_castsi256_si128(packedBytes), _mm256_extracti128_si256(packedBytes, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(two, opaque));
    }
    carried = Floats(carry);
    return x;
}
#endif

} // namespace

AreaReducer::AreaReducer(QSize source, QSize target, Loops loops) : source_(source), target_(target)
{
#ifdef KELVORA_AREA_AVX2
    avx2_ = loops == Loops::Fastest && __builtin_cpu_supports("avx2");
#else
    (void)loops;
#endif
    if (source.isEmpty() || target.isEmpty())
        return;
    rows_ = sharesOf(source.height(), target.height());
    rowScale_ = inverseSums(rows_, target.height());
    current_.resize(std::size_t(source.width()) + 1);
    next_.resize(current_.size());
    image_ = QImage(target, QImage::Format_RGB32);
    const std::vector<Share> shares = sharesOf(source.width(), target.width());
    const std::vector<float> scales = inverseSums(shares, target.width());
    columns_.resize(std::size_t(target.width()));
    int begin = 0;
    for (int x = 0; x < source.width(); ++x) {
        const Share share = shares[std::size_t(x)];
        if (x + 1 < source.width() && shares[std::size_t(x) + 1].target == share.target)
            continue;
        // The sums of whole pixels count each once, the last one its part.
        const float first = float(share.first) / 256;
        columns_[std::size_t(share.target)] = {Floats{} + first, Floats{} + (1 - first),
                                               Floats{} + 256 * scales[std::size_t(share.target)],
                                               begin < x ? begin : source.width(), begin + 1, x};
        begin = x + 1;
    }
    if (!avx2_)
        return;
    pairs_.resize(columns_.size() / 2);
    const auto offset = [](int column) { return column * int(sizeof(Lanes)); };
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        const Column &a = columns_[2 * i], &b = columns_[2 * i + 1];
        ColumnPair& pair = pairs_[i];
        pair.first = __builtin_shufflevector(a.first, b.first, 0, 1, 2, 3, 4, 5, 6, 7);
        pair.rest = __builtin_shufflevector(a.rest, b.rest, 0, 1, 2, 3, 4, 5, 6, 7);
        pair.scale = __builtin_shufflevector(a.scale, b.scale, 0, 1, 2, 3, 4, 5, 6, 7);
        pair.whole[0] = offset(a.whole);
        pair.whole[1] = offset(b.whole);
        pair.last[0] = offset(a.last);
        pair.last[1] = offset(b.last);
        pair.simple = a.next >= a.last && b.next >= b.last;
    }
}

// Source pixel i spans [i T, (i + 1) T) and target pixel k [k S, (k + 1) S),
// in units of 1 / (S T). As T <= S, a source pixel meets at most two target
// pixels, every target pixel has a source pixel that starts in it, and only
// the last of those can reach into the next target pixel.
std::vector<AreaReducer::Share> AreaReducer::sharesOf(int source, int target)
{
    std::vector<Share> shares(static_cast<std::size_t>(source));
    const qint64 s = source, t = target;
    for (qint64 i = 0; i < s; ++i) {
        const qint64 k = i * t / s;
        const qint64 inFirst = std::min((i + 1) * t, (k + 1) * s) - i * t;
        shares[std::size_t(i)] = {int(k), quint32((256 * inFirst + t / 2) / t)};
    }
    return shares;
}

std::vector<float> AreaReducer::inverseSums(const std::vector<Share>& shares, int target)
{
    std::vector<double> sums(static_cast<std::size_t>(target) + 1);
    for (const Share& share : shares) {
        sums[std::size_t(share.target)] += share.first;
        sums[std::size_t(share.target) + 1] += 256 - share.first;
    }
    std::vector<float> inverses(static_cast<std::size_t>(target));
    for (std::size_t k = 0; k < inverses.size(); ++k)
        inverses[k] = float(1.0 / sums[k]);
    return inverses;
}

// A pixel's sum over the source rows of a target row is at most 256 x 255
// x 65 (the rows it meets at a ratio under 64), well within 31 bits.
void AreaReducer::addRow(int y, const QRgb* row)
{
    if (y < 0 || y >= int(rows_.size()))
        return;
    const Share share = rows_[std::size_t(y)];
    while (emitted_ < share.target)
        emitRow();
    const bool reachesNext = share.first < 256;
    Lanes* rest = reachesNext ? next_.data() : nullptr;
#ifdef KELVORA_AREA_AVX2
    if (avx2_)
        avx2AddWeighted(current_.data(), rest, row, source_.width(), quint16(share.first));
    else
#endif
        addWeighted(current_.data(), rest, row, source_.width(), quint16(share.first));
    nextHeld_ = nextHeld_ || reachesNext;
}

// The target row from the summed source rows, column by column: the source
// pixels inside a target column count whole, the last one by its share,
// the rest of it going to the next column. Whole pixels are summed in 32
// bits (at most 65 x 65 of them), the shares in floats. The average of
// bytes is never above 255, so it needs no bound.
void AreaReducer::emitRow()
{
    auto* out = reinterpret_cast<QRgb*>(image_.scanLine(emitted_));
    const Floats rowScale = Floats{} + rowScale_[std::size_t(emitted_)];
    const Lanes* sums = current_.data();
    Floats carried = {};
    int x = 0;
#ifdef KELVORA_AREA_AVX2
    if (avx2_)
        x = avx2EmitPairs(pairs_.data(), columns_.data(), target_.width(), sums, rowScale_[std::size_t(emitted_)], out,
                          carried);
#endif
    for (; x < target_.width(); ++x) {
        const Column& column = columns_[std::size_t(x)];
        // Below a ratio of 2 a column has one whole pixel or none, the
        // zero one past the row: the loop after it is then never entered,
        // where a branch on the count would be mispredicted as often as not.
        Lanes whole = sums[column.whole];
        for (int more = column.next; more < column.last; ++more)
            whole += sums[more];
        const Floats edge = __builtin_convertvector(Signed(sums[column.last]), Floats);
        const Floats total = __builtin_convertvector(Signed(whole), Floats) + edge * column.first + carried;
        carried = edge * column.rest;
        out[x] = packed(total * column.scale * rowScale) | 0xff000000u;
    }
    // The next row's sums start from what its first source row left, or
    // from nothing when that row starts it exactly (rare: the shares meet).
    current_.swap(next_);
    if (!nextHeld_)
        std::fill(current_.begin(), current_.end() - 1, Lanes{});
    nextHeld_ = false;
    ++emitted_;
}

QImage AreaReducer::finish()
{
    while (emitted_ < target_.height() && !image_.isNull())
        emitRow();
    return image_;
}

QImage AreaReducer::reduced(const QImage& image, QSize target, Loops loops)
{
    AreaReducer reducer(image.size(), target, loops);
    for (int y = 0; y < image.height(); ++y)
        reducer.addRow(y, reinterpret_cast<const QRgb*>(image.constScanLine(y)));
    return reducer.finish();
}
