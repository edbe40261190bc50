// Apple icon resource (.icns): "icns" and the big-endian length of the whole
// resource, then elements of a four-character type, a big-endian length that
// counts its own 8 header bytes, and data.
//
// Images decoded: any element holding a PNG (ic07 to ic14, icp4 to icp6 and
// the other types that may), the run-length 24-bit types is32, il32, ih32 and
// it32 with their 8-bit masks s8mk, l8mk, h8mk and t8mk, and the 1-bit
// ics#, ICN# and ich# with their masks. JPEG 2000 data and the 4- and 8-bit
// palette types are not decoded.
//
// The reported size is that of the largest image the probe decodes (by
// area, the first of equal ones), so the preview shows the sharpest one.
// A resource holding no image reports 0 x 0, like an icon file with no
// image; one whose images are all of kinds not decoded here fails, since
// reporting 0 x 0 would misstate a picture that has a size.
#include "slides/probe/byte_reader.h"
#include "slides/probe/decoders.h"
#include "slides/probe/png_peek.h"
#include "slides/probe/preview_reducer.h"
#include "slides/probe/preview_size.h"

#include <QByteArrayView>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

QString invalidHeader() { return QStringLiteral("Invalid ICNS header"); }
Error invalidImage() { return Error(QStringLiteral("Invalid ICNS image")); }

constexpr std::size_t elementHeaderBytes = 8;

enum class Encoding { png, runLength24, mono };

struct ClassicType {
    QByteArrayView type;
    int side;
    Encoding encoding;
    QByteArrayView mask;    // the 8-bit mask element of a 24-bit type
    std::size_t zeroes = 0; // bytes of 0 before the pixel data
};

constexpr ClassicType classicTypes[] = {
    {"is32", 16, Encoding::runLength24, "s8mk"}, {"il32", 32, Encoding::runLength24, "l8mk"},
    {"ih32", 48, Encoding::runLength24, "h8mk"}, {"it32", 128, Encoding::runLength24, "t8mk", 4},
    {"ics#", 16, Encoding::mono, {}},            {"ICN#", 32, Encoding::mono, {}},
    {"ich#", 48, Encoding::mono, {}},
};

// Elements that are no image of their own.
constexpr QByteArrayView notImages[] = {"TOC ", "icnV", "name", "info", "s8mk", "l8mk", "h8mk", "t8mk"};

struct Element {
    QByteArrayView type;
    Input data;
};

struct Candidate {
    qint32 width, height;
    Encoding encoding;
    Input data;
    QByteArrayView mask;
};

QByteArrayView typeOf(const unsigned char* p) { return {reinterpret_cast<const char*>(p), 4}; }

// Calls `visit` with each element, walked within the resource length and
// the real file size, whichever ends first; an element running past the end
// keeps what is there. Only the element at hand is held, however many the
// file has.
template <typename Visit>
void forEachElement(const Input& file, Visit visit)
{
    ByteReader in(file, invalidHeader());
    unsigned char magic[4];
    in.take(magic, 4);
    if (typeOf(magic) != "icns")
        in.fail();
    const quint32 length = in.u32be();
    if (length < elementHeaderBytes)
        in.fail();
    const quint64 end = std::min<quint64>(length, file.size());
    while (end - in.position() >= elementHeaderBytes) {
        const quint64 at = in.position();
        unsigned char header[elementHeaderBytes];
        // Data that ends before the size the file had ends the walk, as the file's end would.
        if (in.read(header, elementHeaderBytes) < elementHeaderBytes)
            return;
        const quint32 size = loadBe32(header + 4);
        if (size < elementHeaderBytes)
            in.fail();
        const quint64 dataSize = std::min<quint64>(size, end - at) - elementHeaderBytes;
        visit(Element{typeOf(header), file.part(at + elementHeaderBytes, dataSize)});
        in.skip(dataSize);
    }
}

std::optional<Candidate> candidateOf(const Element& element)
{
    if (const auto png = peekPngHeader(element.data))
        return Candidate{png->width, png->height, Encoding::png, element.data, {}};
    for (const ClassicType& classic : classicTypes)
        if (element.type == classic.type)
            return Candidate{classic.side, classic.side, classic.encoding,
                             element.data.part(classic.zeroes, element.data.size()), classic.mask};
    return std::nullopt;
}

// Apple's run-length scheme, one channel after the other: a control byte c
// below 0x80 copies the c + 1 bytes after it; from 0x80 on, it repeats the
// next byte c - 125 times.
std::vector<unsigned char> unpackChannels(const Input& data, std::size_t pixels, int channels)
{
    std::vector<unsigned char> planes(pixels * std::size_t(channels));
    ByteReader in(data, QStringLiteral("Invalid ICNS image"));
    for (int c = 0; c < channels; ++c) {
        unsigned char* out = planes.data() + std::size_t(c) * pixels;
        unsigned char* const channelEnd = out + pixels;
        while (out < channelEnd) {
            const int control = in.u8();
            const std::ptrdiff_t count = control < 0x80 ? control + 1 : control - 125;
            if (count > channelEnd - out)
                throw invalidImage();
            if (control < 0x80)
                in.take(out, std::size_t(count));
            else
                std::fill_n(out, count, in.u8());
            out += count;
        }
    }
    return planes;
}

// A classic image: pixels decoded into a buffer of at most 128 x 128, with
// its mask when the file holds one whole.
std::vector<QRgb> decodeClassic(const Candidate& image, const Input& file)
{
    const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
    std::vector<QRgb> out(pixels);
    if (image.encoding == Encoding::mono) {
        // The 1-bit image (1 is black), then its mask (1 is opaque).
        const std::size_t bytes = pixels / 8;
        std::vector<unsigned char> bits(2 * bytes);
        if (image.data.read(0, bits.data(), bits.size()) < bits.size())
            throw invalidImage();
        for (std::size_t i = 0; i < pixels; ++i) {
            const auto bitAt = [&](std::size_t from) { return bits[from + i / 8] & (0x80 >> (i % 8)); };
            out[i] = bitAt(bytes) ? (bitAt(0) ? 0xff000000 : 0xffffffff) : 0;
        }
        return out;
    }
    const std::vector<unsigned char> planes = unpackChannels(image.data, pixels, 3);
    std::vector<unsigned char> mask(pixels);
    bool masked = false;
    forEachElement(file, [&](const Element& element) {
        if (element.type == image.mask && element.data.size() >= pixels)
            masked = element.data.read(0, mask.data(), pixels) == pixels;
    });
    for (std::size_t i = 0; i < pixels; ++i)
        out[i] = qRgba(planes[i], planes[pixels + i], planes[2 * pixels + i], masked ? mask[i] : 255);
    return out;
}

} // namespace

Picture decodeIcns(const Input& file)
{
    std::optional<Candidate> chosen;
    bool undecodedImage = false;
    forEachElement(file, [&](const Element& element) {
        const auto candidate = candidateOf(element);
        if (!candidate) {
            undecodedImage = undecodedImage || std::find(std::begin(notImages), std::end(notImages), element.type) ==
                                                   std::end(notImages);
            return;
        }
        if (!chosen || qint64(candidate->width) * candidate->height > qint64(chosen->width) * chosen->height)
            chosen = candidate;
    });
    if (!chosen) {
        if (undecodedImage)
            throw Error(QStringLiteral("Unsupported ICNS image"));
        return {};
    }
    if (chosen->encoding == Encoding::png)
        return decodePng(chosen->data);

    const std::vector<QRgb> pixels = decodeClassic(*chosen, file);
    PreviewReducer reducer({chosen->width, chosen->height}, previewDrawSize(chosen->width, chosen->height));
    for (int y = 0; y < chosen->height; ++y)
        reducer.addRow(y, pixels.data() + std::size_t(y) * std::size_t(chosen->width));
    return {chosen->width, chosen->height, reducer.finish(), {}};
}
