// PNG through libpng, read row by row (pass by pass when interlaced) into
// the preview reducer: no full-size buffer is ever made. The file is read
// through a byte reader's window; libpng holds its row buffers, bounded by
// the width cap, and ancillary chunks up to pngMaxChunkBytes.
//
// libpng reports errors through a callback that must not return, so they
// leave by longjmp. The function holding the setjmp is kept to C: no object
// with a destructor lives in it or in anything it calls.
#include "slides/probe/byte_reader.h"
#include "slides/probe/decoders.h"
#include "slides/probe/png_peek.h"
#include "slides/probe/preview_reducer.h"
#include "slides/probe/preview_size.h"
#include "slides/probe/size_limits.h"
#include "text/error.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace {

// Only the width is capped (maxDecodedWidth): libpng's row buffers grow
// with it, about 30 bytes a pixel. Rows cost only time, so libpng is told
// to accept any height the PNG standard allows.
constexpr png_uint_32 pngMaxWidth = png_uint_32(maxDecodedWidth);
constexpr png_uint_32 pngMaxHeight = PNG_UINT_31_MAX;
// The largest ancillary chunk libpng will hold (text, colour profile).
constexpr png_alloc_size_t pngMaxChunkBytes = 8'000'000;

constexpr std::size_t signatureLength = 8;
constexpr std::size_t ihdrLength = 13;
constexpr std::size_t headerEnd = signatureLength + 8 + ihdrLength + 4; // length, type, data, CRC

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
};

// The bit depths the PNG standard allows for each colour type.
bool validDepth(int colourType, int bitDepth)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case PNG_COLOR_TYPE_PALETTE:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return bitDepth == 8 || bitDepth == 16;
    default:
        return false;
    }
}

// The signature and the header chunk that must follow it, checked here so
// that any fault in them is "Wrong image format", whatever libpng would say.
PngHeader readHeader(const Input& file)
{
    const auto wrongFormat = [] { return Error(QStringLiteral("Wrong image format")); };
    unsigned char head[headerEnd];
    if (file.read(0, head, headerEnd) < headerEnd || !hasPngSignature(Bytes(head)))
        throw wrongFormat();
    const unsigned char* chunk = head + signatureLength;
    const unsigned char* data = chunk + 8;
    if (loadBe32(chunk) != ihdrLength || std::memcmp(chunk + 4, "IHDR", 4) != 0
        || loadBe32(data + ihdrLength) != crc32(crc32(0, nullptr, 0), chunk + 4, 4 + ihdrLength))
        throw wrongFormat();
    const PngHeader header{loadBe32(data), loadBe32(data + 4), data[12] == PNG_INTERLACE_ADAM7};
    const int bitDepth = data[8], colourType = data[9], compression = data[10], filter = data[11], interlace = data[12];
    if (header.width == 0 || header.width > PNG_UINT_31_MAX || header.height == 0 || header.height > PNG_UINT_31_MAX
        || !validDepth(colourType, bitDepth) || compression != PNG_COMPRESSION_TYPE_BASE
        || filter != PNG_FILTER_TYPE_BASE || (interlace != PNG_INTERLACE_NONE && interlace != PNG_INTERLACE_ADAM7))
        throw wrongFormat();
    if (header.width > pngMaxWidth)
        throw pictureTooLarge(header.width, header.height);
    return header;
}

// What libpng and its callbacks share for one decoding.
struct PngSession {
    ByteReader file;
    char message[256]{};
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit PngSession(const Input& input);
    ~PngSession() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngSession(const PngSession&) = delete;
    PngSession& operator=(const PngSession&) = delete;
};

[[noreturn]] void fail(png_structp png, png_const_charp message)
{
    auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
    std::snprintf(session->message, sizeof session->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are about ancillary chunks the preview does not use.
void ignore(png_structp, png_const_charp) {}

void readFile(png_structp png, png_bytep out, std::size_t length)
{
    auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
    if (session->file.read(out, length) < length)
        png_error(png, "read beyond end of data");
}

PngSession::PngSession(const Input& input) : file(input)
{
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, fail, ignore);
    if (png)
        info = png_create_info_struct(png);
    if (!png || !info)
        throw std::bad_alloc();
    png_set_read_fn(png, this, readFile);
    png_set_user_limits(png, pngMaxWidth, pngMaxHeight);
    png_set_chunk_malloc_max(png, pngMaxChunkBytes);
}

// Every kind of pixel becomes 8-bit RGBA laid out as QRgb words in memory.
void convertToQRgb(png_structp png)
{
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_BEFORE);
    }
}

// Decodes every row into `reducer` through `row`, one picture row wide.
// Without libpng's interlace handling an Adam7 pass comes as the rows of
// its own small picture; each of their pixels goes to its place in the
// whole. False when libpng fails.
bool readRows(PngSession& session, const PngHeader& header, QRgb* row, PreviewReducer& reducer)
{
    png_structp png = session.png;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, session.info);
    convertToQRgb(png);
    png_read_update_info(png, session.info);
    auto* bytes = reinterpret_cast<png_bytep>(row);
    if (!header.interlaced) {
        for (png_uint_32 y = 0; y < header.height; ++y) {
            png_read_row(png, bytes, nullptr);
            reducer.addRow(int(y), row);
        }
        return true;
    }
    for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(header.width, pass);
        const png_uint_32 rows = columns == 0 ? 0 : PNG_PASS_ROWS(header.height, pass); // libpng skips empty passes
        for (png_uint_32 passRow = 0; passRow < rows; ++passRow) {
            png_read_row(png, bytes, nullptr);
            const int y = int(PNG_ROW_FROM_PASS_ROW(passRow, pass));
            for (png_uint_32 column = 0; column < columns; ++column)
                reducer.addPixel(int(PNG_COL_FROM_PASS_COL(column, pass)), y, row[column]);
        }
    }
    return true;
}

} // namespace

Picture decodePng(const Input& file)
{
    const PngHeader header = readHeader(file);
    Picture picture{qint32(header.width), qint32(header.height), {}, {}};
    PreviewReducer reducer({picture.width, picture.height}, previewDrawSize(picture.width, picture.height));
    std::vector<QRgb> row(header.width);
    PngSession session(file);
    if (!readRows(session, header, row.data(), reducer))
        throw Error(QString::fromLatin1(session.message));
    picture.preview = reducer.finish();
    return picture;
}
