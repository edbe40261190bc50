#pragma once

#include "photos/jpeg_failure.h"
#include "photos/planes_conversion.h"

#include <QByteArray>
#include <QSize>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

class PlaneFit;
class ProfileConversion;

// One plane of a picture: `size` samples, row after row.
struct Plane {
    QSize size;
    std::vector<unsigned char> samples;
};

// A picture as a JPEG stores it: luma, then the blue and red colour
// differences at half size both ways.
using Planes = std::array<Plane, 3>;

// The colour planes' size for a picture of `luma` pixels.
QSize colourSize(QSize luma);

// A picture's JPEG written from its planes as their rows are made:
// baseline at quality 88, colour at half size both ways, no metadata; the
// planes as they are, or converted by `toSrgb` (PlanesConversion) a row of
// blocks at a time. The planes are either whole, or PlaneFits whose rows
// this takes as they come and lets go once written (PlaneFit::release()).
// libjpeg's failures, which only a lack of memory brings here, make
// advance() false and finish() throw.
class PlanesJpeg {
public:
    PlanesJpeg(const Planes& planes, const ProfileConversion* toSrgb);
    PlanesJpeg(const std::array<PlaneFit*, 3>& fits, const ProfileConversion* toSrgb);
    ~PlanesJpeg();
    PlanesJpeg(const PlanesJpeg&) = delete;
    PlanesJpeg& operator=(const PlanesJpeg&) = delete;

    // Where libjpeg writes, grown as it fills: kept here rather than in
    // libjpeg's own memory destination, which frees its buffer only once
    // the JPEG is finished, and not when a decode stops it halfway.
    struct Destination {
        jpeg_destination_mgr manager{}; // first, as libjpeg sees it
        unsigned char* data = nullptr;
        std::size_t capacity = 0;
    };

    // Writes every row the rows made so far complete.
    bool advance();
    // Once every row is made: the JPEG. Throws UnreadablePhoto ("image endommagée").
    QByteArray finish();

private:
    void begin(const ProfileConversion* toSrgb);
    int made(int c) const;
    const unsigned char* row(int c, int y) const;
    void release(int c, int upTo);
    bool writeReady();
    bool writeBlocks(int first);

    const Planes* planes_ = nullptr;
    std::array<PlaneFit*, 3> fits_{};
    std::array<QSize, 3> sizes_;
    jpeg_compress_struct info_{};
    JpegFailure failure_;
    Destination destination_;
    bool started_ = false, failed_ = false;
    int next_ = 0; // the next row of blocks
    std::array<std::vector<unsigned char>, 3> blockRows_; // one row of blocks of each plane
    std::array<std::vector<JSAMPROW>, 3> blockRowPointers_;
    std::array<int, 3> paddedWidths_{};
    std::optional<PlanesConversion> conversion_;
};
