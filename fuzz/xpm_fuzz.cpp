// Any bytes as an XPM file: decoding either succeeds or throws Error.
#include "fuzz/fuzz_decoder.h"

#include <QLoggingCategory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Qt's XPM reader warns about every damaged input; the fuzzer wants none of it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzDecoder(decodeXpm, data, size);
}
