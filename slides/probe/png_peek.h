#pragma once

#include "slides/probe/decoders.h"

#include <QtGlobal>

#include <optional>

// What the header chunk of a PNG held inside an icon file declares, read in
// place so that an image can be chosen among several without decoding any.
struct PngHeaderPeek {
    qint32 width = 0;
    qint32 height = 0;
    int bitsPerPixel = 0;
};

bool hasPngSignature(Bytes data);
// The PNG signature followed by an IHDR chunk of a known colour type.
std::optional<PngHeaderPeek> peekPngHeader(Bytes data);
