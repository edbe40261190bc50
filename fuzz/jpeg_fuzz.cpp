// Any bytes as a JPEG file: decoding either succeeds or throws Error.
#include "fuzz/fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzDecoder(decodeJpeg, data, size);
}
