// Any bytes as an icon and as a cursor file: decoding either succeeds or
// throws Error. Both kinds share their code but not their messages.
#include "slides/probe/decoders.h"
#include "text/error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) // the probe never hands a decoder an empty file
        return 0;
    for (const auto decode : {decodeIco, decodeCur}) {
        try {
            decode(Bytes(data, size));
        } catch (const Error&) {
        }
    }
    return 0;
}
