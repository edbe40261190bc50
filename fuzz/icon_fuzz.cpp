// Any bytes as an icon and as a cursor file: decoding either succeeds or
// throws Error. Both kinds share their code but not their messages.
#include "fuzz/fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzDecoder([](const Input& file) { return decodeIco(file, 32); }, data, size);
    return fuzzDecoder([](const Input& file) { return decodeCur(file, 32); }, data, size);
}
