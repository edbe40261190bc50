// Any bytes as a JPEG file: decoding either succeeds or throws Error.
#include "slides/probe/decoders.h"
#include "text/error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) // the probe never hands a decoder an empty file
        return 0;
    try {
        decodeJpeg(Bytes(data, size));
    } catch (const Error&) {
    }
    return 0;
}
