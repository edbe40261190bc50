// Any bytes as an icon and as a cursor file: decoding either succeeds or
// throws Error. Both kinds share their code but not their messages.
#include "fuzz/fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzDecoder(decodeIco, data, size);
    return fuzzDecoder(decodeCur, data, size);
}
