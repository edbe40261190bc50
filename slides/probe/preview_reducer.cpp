#include "slides/probe/preview_reducer.h"

namespace {

// Which of `bins` equal slices of `length` holds `position`.
int binOf(qint64 position, qint64 length, qint64 bins)
{
    return int(position * bins / length);
}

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
    bins_.resize(std::size_t(grid_.width()) * std::size_t(grid_.height()));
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
    for (int ty = 0; ty < target_.height(); ++ty) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(ty));
        const Bin* bins = bins_.data() + std::size_t(binOf(ty, target_.height(), grid_.height())) * std::size_t(grid_.width());
        for (int tx = 0; tx < target_.width(); ++tx) {
            const Bin& bin = bins[gridColumn[std::size_t(tx)]];
            if (bin.alpha == 0)
                continue;
            // Colour over the summed alpha (undoing the premultiplication),
            // alpha over the pixel count, rounded. Floating-point division
            // is cheaper than 64-bit integer division and, rounding
            // correctly, just as exact: a quotient halfway between two
            // integers is represented exactly.
            const auto average = [](quint64 sum, quint64 over) { return int(double(sum) / double(over) + 0.5); };
            line[tx] = qRgba(average(bin.red, bin.alpha), average(bin.green, bin.alpha),
                             average(bin.blue, bin.alpha), average(bin.alpha, bin.count));
        }
    }
    return image;
}
