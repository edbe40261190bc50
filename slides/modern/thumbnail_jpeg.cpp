// libjpeg reports fatal errors through a callback that must not return, so
// they leave by longjmp: the function holding the setjmp is kept to C, no
// object with a destructor living in it.
#include "slides/modern/thumbnail_jpeg.h"

#include "text/error.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

namespace {

constexpr int quality = 75;

// In memory a QRgb is blue, green, red, then the unused byte on a
// little-endian machine, the other way round on a big-endian one.
constexpr J_COLOR_SPACE rgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

struct Compression {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failure{};
    // Room for the largest JPEG of the image's size, so that libjpeg never
    // grows a buffer of its own: its memory destination frees the buffer it
    // replaces and hands the new one back only once the JPEG is finished,
    // so a compression stopped after a growth would leave `bytes` freed.
    std::unique_ptr<unsigned char[]> room;
    unsigned char* bytes = nullptr; // the room, or libjpeg's all the same, freed with free()
    unsigned long size = 0;
};

// The most a baseline JPEG of `image` with colour at half size can take:
// three bytes a pixel of whole MCUs, and its headers.
std::size_t largestJpeg(const QImage& image)
{
    const auto whole = [](int side) { return std::size_t(side + 15) / 16 * 16; };
    return whole(image.width()) * whole(image.height()) * 3 + 2048;
}

[[noreturn]] void fail(j_common_ptr info)
{
    std::longjmp(static_cast<Compression*>(info->client_data)->failure, 1);
}

void ignore(j_common_ptr, int) {}

// False when libjpeg fails.
bool compress(Compression& compression, const QImage& image)
{
    jpeg_compress_struct& info = compression.info;
    if (setjmp(compression.failure))
        return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &compression.bytes, &compression.size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 4;
    info.in_color_space = rgb32;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

QByteArray jpegBytes(const QImage& image)
{
    const QImage rows = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    Compression compression;
    compression.size = static_cast<unsigned long>(largestJpeg(rows));
    compression.room = std::make_unique_for_overwrite<unsigned char[]>(compression.size);
    compression.bytes = compression.room.get();
    compression.info.err = jpeg_std_error(&compression.errors);
    compression.errors.error_exit = fail;
    compression.errors.emit_message = ignore;
    compression.info.client_data = &compression;
    const bool compressed = compress(compression, rows);
    QByteArray bytes;
    if (compressed)
        bytes = QByteArray(reinterpret_cast<const char*>(compression.bytes), qsizetype(compression.size));
    jpeg_destroy_compress(&compression.info);
    if (compressed && compression.bytes != compression.room.get())
        std::free(compression.bytes);
    if (!compressed)
        throw streamWriteError();
    return bytes;
}
