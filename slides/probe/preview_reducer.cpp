#include "slides/probe/preview_reducer.h"

namespace {

// Which of `bins` equal slices of `length` holds `position`.
int binOf(qint64 position, qint64 length, qint64 bins)
{
    return int(position * bins / length);
}

// sum / over rounded half up: floor((2 sum + over) / (2 over)). A division
// per channel made the reduction cost half as much as the decoding, so the
// quotient comes from a reciprocal, kept for the few divisors a preview
// meets again and again (its bins hold a few pixel counts), then is set
// right exactly in integers: it can be one off, never more. Sums stay far
// below 2^53 and quotients below 2^31.
class Divisor {
public:
    // Makes `over`, above 0, the divisor of the next quotients.
    void set(quint64 over)
    {
        over_ = qint64(over);
        Entry& entry = entries_[over % entryCount];
        if (entry.over != over_)
            entry = {over_, 1.0 / double(over_)};
        inverse_ = entry.inverse;
    }

    int rounded(quint64 sum) const
    {
        const qint64 twice = 2 * qint64(sum) + over_;
        qint64 quotient = qint64(double(qint64(sum)) * inverse_ + 0.5);
        const qint64 low = 2 * over_ * quotient;
        quotient -= low > twice;
        quotient += low + 2 * over_ <= twice;
        return int(quotient);
    }

private:
    struct Entry {
        qint64 over = 0;
        double inverse = 0;
    };
    static constexpr quint64 entryCount = 16;
    Entry entries_[entryCount];
    qint64 over_ = 1;
    double inverse_ = 1;
};

// The averages of an opaque bin, the common one: its sums are 255 times
// the sums of its pixels' channels and its alpha 255 times its count, so a
// channel's average is round(n / count) of the channel's sum n, taken from
// a table made once per count, at most 255 * count + 1 entries.
class OpaqueAverages {
public:
    static constexpr quint64 largestCount = 16;

    // For `count` from 1 to largestCount.
    const quint8* table(quint64 count)
    {
        std::vector<quint8>& table = tables_[count];
        if (table.empty()) {
            table.resize(255 * count + 1);
            for (quint64 n = 0; n < table.size(); ++n)
                table[n] = quint8((2 * n + count) / (2 * count));
        }
        return table.data();
    }

    // A sum of channel times alpha 255 over 255, exactly: it is a multiple
    // of 255, and multiplying by 255's inverse modulo 2^64 divides it.
    static quint64 channelSum(quint64 sum) { return sum * 0xfefefefefefefeffULL; }

private:
    std::vector<quint8> tables_[largestCount + 1];
};

} // namespace

PreviewReducer::PreviewReducer(QSize source, QSize target)
    : source_(source.expandedTo({0, 0})),
      target_(target.expandedTo({0, 0})),
      grid_(source_.boundedTo(target_))
{
    if (grid_.isEmpty())
        return;
    columnBin_.resize(std::size_t(source_.width()));
    binEnd_.resize(std::size_t(grid_.width()));
    for (int x = 0; x < source_.width(); ++x) {
        const int bin = binOf(x, source_.width(), grid_.width());
        columnBin_[std::size_t(x)] = bin;
        binEnd_[std::size_t(bin)] = x + 1;
    }
    bins_ = std::move(spareBins_);
    bins_.assign(std::size_t(grid_.width()) * std::size_t(grid_.height()), Bin{});
}

thread_local std::vector<PreviewReducer::Bin> PreviewReducer::spareBins_;

PreviewReducer::~PreviewReducer()
{
    // Only a preview's worth is kept: a picture smaller than the preview
    // has fewer bins, never more.
    if (bins_.capacity() > spareBins_.capacity())
        spareBins_ = std::move(bins_);
}

int PreviewReducer::rowBin(int y) const
{
    return binOf(y, source_.height(), grid_.height());
}

void PreviewReducer::addRow(int y, const QRgb* row)
{
    if (grid_.isEmpty() || y < 0 || y >= source_.height())
        return;
    Bin* bins = bins_.data() + std::size_t(rowBin(y)) * std::size_t(grid_.width());
    int x = 0;
    for (int column = 0; column < grid_.width(); ++column) {
        // Sum the bin's run of source pixels in registers, store once.
        quint64 red = 0, green = 0, blue = 0, alpha = 0;
        const int start = x;
        for (const int end = binEnd_[std::size_t(column)]; x < end; ++x) {
            const QRgb pixel = row[x];
            const quint32 a = qAlpha(pixel);
            red += quint32(qRed(pixel)) * a;
            green += quint32(qGreen(pixel)) * a;
            blue += quint32(qBlue(pixel)) * a;
            alpha += a;
        }
        Bin& bin = bins[column];
        bin.red += red;
        bin.green += green;
        bin.blue += blue;
        bin.alpha += alpha;
        bin.count += quint64(x - start);
    }
}

void PreviewReducer::addPixel(int x, int y, QRgb pixel)
{
    if (grid_.isEmpty() || x < 0 || y < 0 || x >= source_.width() || y >= source_.height())
        return;
    Bin& bin = bins_[std::size_t(rowBin(y)) * std::size_t(grid_.width()) + std::size_t(columnBin_[std::size_t(x)])];
    const quint32 a = qAlpha(pixel);
    bin.red += quint32(qRed(pixel)) * a;
    bin.green += quint32(qGreen(pixel)) * a;
    bin.blue += quint32(qBlue(pixel)) * a;
    bin.alpha += a;
    ++bin.count;
}

QImage PreviewReducer::finish() const
{
    if (target_.isEmpty())
        return {};
    QImage image(target_, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (grid_.isEmpty())
        return image;
    std::vector<int> gridColumn(std::size_t(target_.width()));
    for (int tx = 0; tx < target_.width(); ++tx)
        gridColumn[std::size_t(tx)] = binOf(tx, target_.width(), grid_.width());
    Divisor divisor;
    OpaqueAverages opaque;
    for (int ty = 0; ty < target_.height(); ++ty) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(ty));
        const Bin* bins = bins_.data() + std::size_t(binOf(ty, target_.height(), grid_.height())) * std::size_t(grid_.width());
        for (int tx = 0; tx < target_.width(); ++tx) {
            const Bin& bin = bins[gridColumn[std::size_t(tx)]];
            if (bin.alpha == 0)
                continue;
            // Colour over the summed alpha (undoing the premultiplication),
            // alpha over the pixel count, rounded.
            if (bin.alpha == 255 * bin.count && bin.count <= OpaqueAverages::largestCount) {
                const quint8* average = opaque.table(bin.count);
                line[tx] = qRgb(average[OpaqueAverages::channelSum(bin.red)],
                                average[OpaqueAverages::channelSum(bin.green)],
                                average[OpaqueAverages::channelSum(bin.blue)]);
                continue;
            }
            divisor.set(bin.count);
            const int alpha = divisor.rounded(bin.alpha);
            divisor.set(bin.alpha);
            line[tx] = qRgba(divisor.rounded(bin.red), divisor.rounded(bin.green), divisor.rounded(bin.blue), alpha);
        }
    }
    return image;
}
