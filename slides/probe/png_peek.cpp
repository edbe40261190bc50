#include "slides/probe/png_peek.h"

#include "slides/probe/byte_reader.h"

#include <algorithm>
#include <limits>

namespace {

constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

// Samples per pixel of each PNG colour type (0 grey, 2 RGB, 3 palette, 4 grey
// and alpha, 6 RGBA); 0 for a type the PNG standard does not define.
int channelsOf(int colourType)
{
    switch (colourType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

} // namespace

bool hasPngSignature(Bytes data)
{
    return data.size() >= sizeof pngSignature && std::equal(pngSignature, pngSignature + sizeof pngSignature, data.data());
}

bool hasPngSignature(const Input& data)
{
    unsigned char signature[sizeof pngSignature];
    return hasPngSignature(Bytes(signature, data.read(0, signature, sizeof signature)));
}

std::optional<PngHeaderPeek> peekPngHeader(const Input& data)
{
    // Signature, chunk length, "IHDR", width, height, bit depth, colour type.
    unsigned char header[26];
    if (data.read(0, header, sizeof header) < sizeof header || !hasPngSignature(Bytes(header))
        || !std::equal(header + 12, header + 16, "IHDR"))
        return std::nullopt;
    const quint32 width = loadBe32(header + 16), height = loadBe32(header + 20);
    const int channels = channelsOf(header[25]);
    constexpr quint32 maxSide = std::numeric_limits<qint32>::max();
    if (width > maxSide || height > maxSide || channels == 0)
        return std::nullopt;
    return PngHeaderPeek{qint32(width), qint32(height), header[24] * channels};
}
