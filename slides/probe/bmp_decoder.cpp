#include "slides/probe/byte_reader.h"
#include "slides/probe/decoders.h"
#include "slides/probe/dib.h"

// A BMP file: the 14-byte file header ("BM", file size, two reserved words,
// offset of the pixels), then a device-independent bitmap.
Picture decodeBmp(const Input& file)
{
    unsigned char magic[2];
    if (file.read(0, magic, 2) < 2 || magic[0] != 'B' || magic[1] != 'M')
        throw Error(QStringLiteral("Wrong image format"));
    const DibMessages messages{QStringLiteral("Invalid BMP header"), QStringLiteral("Unsupported BMP format")};
    ByteReader in(file, messages.invalid, 2);
    in.skip(8); // the file size a header claims is never used: the data really there rules
    const quint32 pixels = in.u32le();
    const DibHeader header = readDibHeader(file, in.position(), messages);
    return decodeDibPicture(file, pixels, header);
}
