#pragma once

// What every fuzz target checks: a decoder given any bytes either returns a
// picture or throws Error, and never crashes, hangs or reads out of bounds.
#include "slides/probe/decoders.h"
#include "text/error.h"

#include <cstddef>
#include <cstdint>

inline int fuzzDecoder(Decoder decode, const std::uint8_t* data, std::size_t size)
{
    if (size == 0) // the probe never hands a decoder an empty file
        return 0;
    const MemorySource source(Bytes(data, size));
    try {
        decode(Input(source));
    } catch (const Error&) {
    }
    return 0;
}
