// Any bytes as a JPEG file: decoding either succeeds or throws Error, for
// the preview alone and with the thumbnail the modern presentation's run
// makes from the same decoding.
#include "fuzz/fuzz_decoder.h"

#include <algorithm>

namespace {

QSize thumbnailBox(int width, int height)
{
    const double scale = std::min({1.0, 480.0 / width, 320.0 / height});
    return {std::max(1, int(width * scale + 0.5)), std::max(1, int(height * scale + 0.5))};
}

Picture decodeWithThumbnail(const Input& file)
{
    Picture picture = decodeJpegReduced(file, thumbnailBox);
    picture.preview = previewOf(picture);
    return picture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzDecoder(decodeJpeg, data, size);
    return fuzzDecoder(decodeWithThumbnail, data, size);
}
