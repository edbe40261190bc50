// Any bytes as a PBM, PGM or PPM file: decoding either succeeds or throws Error.
#include "fuzz/fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzDecoder(decodePnm, data, size);
}
