// Any bytes as an XPM file: decoding either succeeds or throws Error.
#include "slides/probe/decoders.h"
#include "text/error.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Qt's XPM reader warns about every damaged input; the fuzzer wants none of it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) // the probe never hands a decoder an empty file
        return 0;
    try {
        decodeXpm(Bytes(data, size));
    } catch (const Error&) {
    }
    return 0;
}
