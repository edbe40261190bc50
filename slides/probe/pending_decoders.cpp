// Decoders not written yet; each moves to a file of its own.
#include "slides/probe/decoders.h"
#include "text/error.h"

// Throws an Error naming the format from every function, without looking at the bytes passed in,
// so a caller gets the message as an exception and never a Picture.
Picture decodeJpeg(Bytes) { throw Error(QStringLiteral("JPEG decoding is not available yet")); }
Picture decodePng(Bytes) { throw Error(QStringLiteral("PNG decoding is not available yet")); }
Picture decodeBmp(Bytes) { throw Error(QStringLiteral("BMP decoding is not available yet")); }
Picture decodeXpm(Bytes) { throw Error(QStringLiteral("XPM decoding is not available yet")); }
// Taking Bytes makes this an overload separate from decodePnm(const Input&), so the argument's
// type decides which of the two a call reaches; decodeJpeg and decodePng are paired the same way.
Picture decodePnm(Bytes) { throw Error(QStringLiteral("PNM decoding is not available yet")); }
Picture decodeIco(Bytes) { throw Error(QStringLiteral("ICO decoding is not available yet")); }
Picture decodeCur(Bytes) { throw Error(QStringLiteral("CUR decoding is not available yet")); }
Picture decodeIcns(Bytes) { throw Error(QStringLiteral("ICNS decoding is not available yet")); }
