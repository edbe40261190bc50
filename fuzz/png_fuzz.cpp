// Any bytes as a PNG file: decoding either succeeds or throws Error.
//
// Every chunk's CRC is made right before decoding: otherwise nearly every
// mutation would only ever reach the CRC check.
#include "fuzz/fuzz_decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

namespace {

std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

void fixCrcs(std::vector<std::uint8_t>& png)
{
    std::size_t at = 8; // after the signature
    while (at + 12 <= png.size()) { // length, type, CRC
        const std::uint32_t length = bigEndian32(png.data() + at);
        if (length > png.size() - at - 12)
            return;
        const uLong crc = crc32(0, png.data() + at + 4, uInt(length + 4));
        std::uint8_t* field = png.data() + at + 8 + length;
        for (int i = 0; i < 4; ++i)
            field[i] = std::uint8_t(crc >> (24 - 8 * i));
        at += 12 + std::size_t(length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> png(data, data + size);
    fixCrcs(png);
    return fuzzDecoder(decodePng, png.data(), png.size());
}
