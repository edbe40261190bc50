/*
 * Answers from the directory entries alone whether a GPS position is present, without reading the
 * coordinates. The header gives the byte order and the offset of the first directory, whose GPS
 * entry leads to a second directory, searched for both tags. Bytes missing at one step end the
 * search with false.
 */
#include "photos/tiff_gps.h"

#include <optional>

namespace {

constexpr int headerSize = 8;
constexpr int entrySize = 12;
constexpr quint16 gpsDirectoryTag = 0x8825;
constexpr quint16 latitudeTag = 2;
constexpr quint16 longitudeTag = 4;

class TiffReader {
public:
    TiffReader(const TiffBytes& read, bool littleEndian) : read_(read), littleEndian_(littleEndian) {}

    // Takes the most significant byte first: in little-endian order the bytes 25 88 are read from
    // the last back, giving 0x8825. The caller ensures that `at + size` lies within `bytes`, and
    // `size` is at most 4 to fit the result.
    quint32 number(const QByteArray& bytes, qsizetype at, int size) const
    {
        quint32 value = 0;
        for (int i = 0; i < size; ++i) {
            const int index = littleEndian_ ? size - 1 - i : i;
            value = value << 8 | quint8(bytes[at + index]);
        }
        return value;
    }

    // The entries of the directory at `offset`, 12 bytes each, or nothing
    // when the directory runs past the end.
    std::optional<QByteArray> entries(quint32 offset) const
    {
        const QByteArray count = read_(offset, 2);
        if (count.size() < 2)
            return std::nullopt;
        const qint64 size = qint64(number(count, 0, 2)) * entrySize;
        // Widened before adding, since an offset near the 32-bit limit would wrap round to the
        // start.
        QByteArray bytes = read_(qint64(offset) + 2, size);
        if (bytes.size() < size)
            return std::nullopt;
        return bytes;
    }

    // The entry of `tag` in a directory's entries.
    std::optional<qsizetype> find(const QByteArray& entries, quint16 tag) const
    {
        // Returns the byte position of the first match, 24 for the third entry, without relying on
        // sorted tags.
        for (qsizetype at = 0; at + entrySize <= entries.size(); at += entrySize)
            if (number(entries, at, 2) == tag)
                return at;
        return std::nullopt;
    }

private:
    // Held by reference, so the function must outlive the reader.
    const TiffBytes& read_;
    const bool littleEndian_;
};

} // namespace

bool tiffHasGpsPosition(const TiffBytes& read)
{
    const QByteArray header = read(0, headerSize);
    if (header.size() < headerSize)
        return false;
    // The literal's size counts its written zero, so all four bytes are compared.
    const bool little = header.startsWith(QByteArrayLiteral("II*\0"));
    if (!little && !header.startsWith(QByteArrayLiteral("MM\0*")))
        return false;
    const TiffReader tiff(read, little);

    const std::optional<QByteArray> first = tiff.entries(tiff.number(header, 4, 4));
    if (!first)
        return false;
    const std::optional<qsizetype> pointer = tiff.find(*first, gpsDirectoryTag);
    if (!pointer)
        return false;
    // The pointer is one LONG (or IFD) value, held in the entry itself.
    const std::optional<QByteArray> gps = tiff.entries(tiff.number(*first, *pointer + 8, 4));
    return gps && tiff.find(*gps, latitudeTag) && tiff.find(*gps, longitudeTag);
}
