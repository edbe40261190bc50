#pragma once

#include <QSize>

#include <vector>

// A picture made smaller by a Lanczos filter of three lobes, the filter
// libvips' thumbnails use, in 14-bit fixed point: rows of four bytes a
// pixel (RGBX, the fourth byte ignored) go in from the top, and the fitted
// picture comes out as rows of three (RGB). Beyond its edges the picture
// is taken to go on as its edge pixels do. Rows go first through the
// vertical filter, then the horizontal one, so that only as many input
// rows as the filter spans are held.
class LanczosFit {
public:
    // `to` no larger than `from` either way, neither empty.
    LanczosFit(QSize from, QSize to);

    // The next input row, `from.width()` pixels of four bytes.
    void addRow(const unsigned char* rgbx);

    // `to.width()` x `to.height()` pixels of three bytes, row after row;
    // whole once every input row went in.
    const std::vector<unsigned char>& pixels() const { return out_; }

private:
    // One output position's filter: the first input pixel it reads and a
    // weight for each, in pairs (the last one may be padded with a zero).
    struct Taps {
        int first = 0;
        std::vector<short> weights;
    };
    static std::vector<Taps> tapsFor(int from, int to);

    void emitRow(int y);
    void filterRow(const unsigned char* rgbx, unsigned char* rgb) const;

    QSize from_, to_;
    std::vector<Taps> columns_, rows_;
    int span_ = 0;                      // input rows one output row reads, at most
    std::vector<unsigned char> held_;  // the last span_ input rows, round
    std::vector<unsigned char> middle_; // one output row after the vertical filter, padded
    std::vector<unsigned char> out_;
    int received_ = 0, emitted_ = 0;
};
