#pragma once

#include "slides/probe/input.h"

#include <QtGlobal>

#include <optional>

// What the header chunk of a PNG held inside an icon file declares, read
// from the image's first bytes so that an image can be chosen among several
// without decoding any.
struct PngHeaderPeek {
    qint32 width = 0;
    qint32 height = 0;
    int bitsPerPixel = 0;
};

bool hasPngSignature(Bytes data);
bool hasPngSignature(const Input& data);
// The PNG signature followed by an IHDR chunk of a known colour type.
std::optional<PngHeaderPeek> peekPngHeader(const Input& data);
