// Any bytes as a slideshow's record: reading either gives a record or
// throws Error with its reason; a record read is written back as text that
// reads again as the same record.
#include "record/slideshow_record.h"
#include "text/error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SlideshowRecord record;
    try {
        record = SlideshowRecord::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Error&) {
        return 0;
    }
    const QByteArray written = record.toJson();
    if (SlideshowRecord::fromJson(written).toJson() != written)
        std::abort();
    return 0;
}
