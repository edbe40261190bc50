#pragma once

#include "tests/support/qt_printers.h"

// Small pictures made with libvips for the import's tests, the EXIF blocks
// they carry built byte by byte, and what the tests read back from the
// pictures the import writes.
#include "photos/photo_library.h"
#include "photos/vips_image.h"
#include "tests/support/files.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

using Colour = std::array<int, 3>;

inline constexpr Colour red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255},
    black{0, 0, 0};

// The image a libvips operation makes through its argument.
template <typename Operation>
VipsImagePtr made(Operation operation)
{
    initPhotoLibrary();
    VipsImage* out = nullptr;
    if (operation(&out) != 0)
        throw std::runtime_error(vips_error_buffer());
    return VipsImagePtr(out);
}

// An 8-bit picture of `bands` channels whose pixel (x, y) is `pixel(x, y)`.
inline VipsImagePtr pictureOf(int width, int height, int bands, VipsInterpretation interpretation,
                              const std::function<std::vector<int>(int x, int y)>& pixel)
{
    initPhotoLibrary();
    std::vector<unsigned char> samples(std::size_t(width) * height * bands);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::vector<int> values = pixel(x, y);
            for (int band = 0; band < bands; ++band)
                samples[(std::size_t(y) * width + x) * bands + band] = (unsigned char)(values[band]);
        }
    VipsImage* image = vips_image_new_from_memory_copy(samples.data(), samples.size(), width, height, bands,
                                                       VIPS_FORMAT_UCHAR);
    if (image == nullptr)
        throw std::runtime_error(vips_error_buffer());
    image->Type = interpretation;
    return VipsImagePtr(image);
}

inline VipsImagePtr rgbPicture(int width, int height, const std::function<Colour(int x, int y)>& colour)
{
    return pictureOf(width, height, 3, VIPS_INTERPRETATION_sRGB, [&](int x, int y) {
        const Colour c = colour(x, y);
        return std::vector<int>(c.begin(), c.end());
    });
}

// One colour all over, made without a pass over the pixels, so that a
// camera-size picture costs little.
inline VipsImagePtr solidPicture(int width, int height, Colour colour, int bands = 3)
{
    const VipsImagePtr blank = made([&](VipsImage** out) { return vips_black(out, width, height, "bands", bands, nullptr); });
    double scale[4] = {1, 1, 1, 1};
    double add[4] = {double(colour[0]), double(colour[1]), double(colour[2]), 255};
    VipsImagePtr image =
        made([&](VipsImage** out) { return vips_linear(blank.get(), out, scale, add, bands, "uchar", TRUE, nullptr); });
    image->Type = VIPS_INTERPRETATION_sRGB;
    return image;
}

// Saves by the path's extension; options in libvips' "[Q=95]" form.
inline void savePicture(VipsImage* image, const QString& path, const QString& options = {})
{
    if (vips_image_write_to_file(image, QFile::encodeName(path + options).constData(), nullptr) != 0)
        throw std::runtime_error(vips_error_buffer());
}

// A JPEG of `size` with some detail, so that its scan is long enough to cut.
inline QByteArray texturedJpeg(const QTemporaryDir& dir, QSize size)
{
    const QString path = dir.filePath("textured.jpg");
    savePicture(rgbPicture(size.width(), size.height(), [](int x, int y) {
                    return Colour{(x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256};
                }).get(),
                path);
    return readBytes(path);
}

inline void attachBlob(VipsImage* image, const char* name, const QByteArray& bytes)
{
    vips_image_set_blob_copy(image, name, bytes.constData(), std::size_t(bytes.size()));
}

// A TIFF structure written field by field, in either byte order.
class TiffBuilder {
public:
    explicit TiffBuilder(bool littleEndian = true) : little_(littleEndian)
    {
        bytes_ = littleEndian ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4);
    }
    TiffBuilder& u16(quint16 value)
    {
        char out[2];
        little_ ? qToLittleEndian(value, out) : qToBigEndian(value, out);
        bytes_.append(out, 2);
        return *this;
    }
    TiffBuilder& u32(quint32 value)
    {
        char out[4];
        little_ ? qToLittleEndian(value, out) : qToBigEndian(value, out);
        bytes_.append(out, 4);
        return *this;
    }
    // A directory entry: tag, type, count, value or offset.
    TiffBuilder& entry(quint16 tag, quint16 type, quint32 count, quint32 value)
    {
        u16(tag).u16(type).u32(count);
        // A SHORT or an ASCII value that fits sits in the first bytes of the field.
        if (type == 3 && count == 1)
            return u16(quint16(value)).u16(0);
        if (type == 2 && count <= 4)
            return raw(QByteArray(reinterpret_cast<const char*>(&value), 4));
        return u32(value);
    }
    TiffBuilder& raw(const QByteArray& bytes)
    {
        bytes_ += bytes;
        return *this;
    }
    qsizetype size() const { return bytes_.size(); }
    const QByteArray& result() const { return bytes_; }

private:
    QByteArray bytes_;
    bool little_;
};

enum class Gps { none, position, directoryOnly };

// A TIFF structure with one IFD0 entry (Orientation 1) and, as asked, a
// GPS directory holding a latitude and a longitude, or only its version.
inline QByteArray tiffWithGps(Gps gps, bool littleEndian = true)
{
    TiffBuilder tiff(littleEndian);
    const quint16 entries = gps == Gps::none ? 1 : 2;
    const quint32 gpsOffset = 8 + 2 + entries * 12 + 4;
    tiff.u32(8).u16(entries).entry(0x0112, 3, 1, 1); // IFD0 at 8: Orientation, SHORT, 1 (upright)
    if (gps != Gps::none)
        tiff.entry(0x8825, 4, 1, gpsOffset); // GPSInfo, LONG: where the GPS directory is
    tiff.u32(0);                             // no next directory
    if (gps == Gps::directoryOnly)
        tiff.u16(1).entry(0, 1, 4, 0x00000202).u32(0); // GPSVersionID, BYTE x 4: 2.2.0.0, no fix
    if (gps == Gps::position) {
        const quint32 rationals = gpsOffset + 2 + 4 * 12 + 4;
        tiff.u16(4)
            .entry(1, 2, 2, 'N')                // GPSLatitudeRef, ASCII "N"
            .entry(2, 5, 3, rationals)          // GPSLatitude, RATIONAL x 3: degrees, minutes, seconds
            .entry(3, 2, 2, 'E')                // GPSLongitudeRef, ASCII "E"
            .entry(4, 5, 3, rationals + 24)     // GPSLongitude, RATIONAL x 3
            .u32(0);
        for (quint32 value : {46u, 1u, 12u, 1u, 3000u, 100u, 6u, 1u, 8u, 1u, 1500u, 100u})
            tiff.u32(value);
    }
    return tiff.result();
}

// The EXIF block of a JPEG, as libvips keeps it: "Exif\0\0" and a TIFF structure.
inline QByteArray exifWithGps(Gps gps)
{
    return QByteArray("Exif\0\0", 6) + tiffWithGps(gps);
}

// The markers of a JPEG file in order: those of the header, then any
// marker found in or after the entropy-coded data (stuffed bytes and
// restart markers are data).
inline QList<int> jpegMarkers(const QByteArray& jpeg)
{
    QList<int> markers;
    qsizetype at = 0;
    bool inScan = false;
    while (at + 1 < jpeg.size()) {
        if (quint8(jpeg[at]) != 0xFF) {
            if (!inScan)
                break;
            ++at;
            continue;
        }
        const int marker = quint8(jpeg[at + 1]);
        if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        markers.append(marker);
        if (marker == 0xD8 || marker == 0xD9) {
            at += 2;
            continue;
        }
        if (at + 3 >= jpeg.size())
            break;
        const int length = quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]);
        at += 2 + length;
        inScan = marker == 0xDA;
    }
    return markers;
}

// Whether a JPEG holds a segment of `marker` whose data begins with `signature`.
inline bool hasSegment(const QByteArray& jpeg, int marker, const QByteArray& signature)
{
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF && quint8(jpeg[at + 1]) != 0xDA) {
        const int length = quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]);
        if (quint8(jpeg[at + 1]) == marker && jpeg.mid(at + 4, signature.size()) == signature)
            return true;
        at += 2 + length;
    }
    return false;
}

// A picture file read back whole, decoded.
struct Decoded {
    QSize size;
    int bands = 0;
    VipsInterpretation interpretation = VIPS_INTERPRETATION_ERROR;
    VipsImagePtr image;

    Colour at(int x, int y) const
    {
        double* values = nullptr;
        int count = 0;
        if (vips_getpoint(image.get(), &values, &count, x, y, nullptr) != 0)
            throw std::runtime_error(vips_error_buffer());
        Colour colour{};
        for (int i = 0; i < 3; ++i)
            colour[std::size_t(i)] = int(values[std::min(i, count - 1)] + 0.5);
        g_free(values);
        return colour;
    }
};

inline Decoded decode(const QString& path)
{
    initPhotoLibrary();
    Decoded decoded;
    VipsImage* image = vips_image_new_from_file(QFile::encodeName(path).constData(), nullptr);
    if (image == nullptr)
        throw std::runtime_error(vips_error_buffer());
    decoded.image.reset(image);
    decoded.size = QSize(decoded.image->Xsize, decoded.image->Ysize);
    decoded.bands = decoded.image->Bands;
    decoded.interpretation = decoded.image->Type;
    return decoded;
}

// Each channel within `tolerance` of the expected value: JPEG's rounding.
inline bool near(Colour actual, Colour expected, int tolerance = 12)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return false;
    return true;
}

inline std::string show(Colour colour)
{
    return std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," + std::to_string(colour[2]);
}

// A minimal ICC v2 display profile for grey pixels, field by field: its
// colour space (bytes 16 to 19) is "GRAY", its tone curve a gamma of 2.2.
inline QByteArray greyIccProfile()
{
    const auto be32 = [](QByteArray& to, quint32 value) {
        char out[4];
        qToBigEndian(value, out);
        to.append(out, 4);
    };
    const quint32 tableEnd = 128 + 4 + 2 * 12;
    QByteArray profile;
    be32(profile, 0);                       // profile size, set below
    be32(profile, 0);                       // preferred CMM: none
    be32(profile, 0x02100000);              // version 2.1
    profile += "mntrGRAYXYZ ";              // class display, colour space grey, PCS XYZ
    profile += QByteArray(12, '\0');        // date
    profile += "acsp";                      // signature
    profile += QByteArray(4 + 4 + 4 + 4 + 8 + 4, '\0'); // platform, flags, maker, model, attributes, intent
    for (quint32 d50 : {0x0000F6D6u, 0x00010000u, 0x0000D32Du}) // illuminant: D50
        be32(profile, d50);
    profile += QByteArray(128 - profile.size(), '\0'); // creator, ID, reserved
    be32(profile, 2);                                  // tag count
    profile += "wtpt";                                 // media white point: XYZ, 20 bytes
    be32(profile, tableEnd);
    be32(profile, 20);
    profile += "kTRC";                                 // grey tone curve: curv, 14 bytes
    be32(profile, tableEnd + 20);
    be32(profile, 14);
    profile += "XYZ ";
    profile += QByteArray(4, '\0');
    for (quint32 d50 : {0x0000F6D6u, 0x00010000u, 0x0000D32Du})
        be32(profile, d50);
    profile += "curv";
    profile += QByteArray(4, '\0');
    be32(profile, 1);                                  // one entry: a gamma
    profile += QByteArray("\x02\x33", 2);              // 2.2 as u8Fixed8 (2 + 51/256)
    profile += QByteArray(2, '\0');                    // padded to 4 bytes
    qToBigEndian(quint32(profile.size()), profile.data());
    return profile;
}

// The ICC profile libvips holds for `name` ("srgb", "cmyk", "p3").
inline QByteArray builtInProfile(const char* name)
{
    const VipsImagePtr pixel = solidPicture(1, 1, {128, 128, 128});
    const VipsImagePtr tagged = made(
        [&](VipsImage** out) { return vips_icc_transform(pixel.get(), out, name, "input_profile", "srgb", nullptr); });
    const void* data = nullptr;
    size_t size = 0;
    if (vips_image_get_blob(tagged.get(), VIPS_META_ICC_NAME, &data, &size) != 0)
        throw std::runtime_error(vips_error_buffer());
    return QByteArray(static_cast<const char*>(data), qsizetype(size));
}

// `jpeg` carrying `profile` in APP2 segments right after its start of
// image, whatever the profile says: libvips' own save drops a profile it
// finds does not fit.
inline QByteArray withIccSegment(QByteArray jpeg, const QByteArray& profile)
{
    constexpr qsizetype chunk = 65519; // a segment's 65535 bytes less its length, name and numbering
    const int count = int((profile.size() + chunk - 1) / chunk);
    QByteArray segments;
    for (int part = 0; part < count; ++part) {
        const QByteArray data = QByteArray("ICC_PROFILE\0", 12) + char(part + 1) + char(count) +
                                profile.mid(part * chunk, chunk);
        const int length = int(data.size()) + 2;
        segments += QByteArray("\xFF\xE2", 2) + char(length >> 8) + char(length & 0xFF) + data;
    }
    jpeg.insert(2, segments);
    return jpeg;
}
