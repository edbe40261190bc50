#pragma once

// What every fuzz target checks: a decoder given any bytes either returns a
// picture or throws Error, and never crashes, hangs or reads out of bounds.
#include "slides/probe/decoders.h"
#include "text/error.h"

#include <cstddef>
#include <cstdint>

inline int fuzzDecoder(Picture (*decode)(Bytes), const std::uint8_t* data, std::size_t size)
{
    if (size == 0) // the probe never hands a decoder an empty file
        return 0;
    try {
        decode(Bytes(data, size));
    } catch (const Error&) {
    }
    return 0;
}
