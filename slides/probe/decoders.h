#pragma once

#include "slides/probe/probe.h"

#include <cstddef>
#include <span>

// One decoder per picture kind. Each takes the whole file's bytes (never
// empty), returns the size its format defines and the preview reduced to
// previewDrawSize(), and throws Error on damaged content. None ever holds
// more than the preview plus a bounded working buffer.
using Bytes = std::span<const unsigned char>;

Picture decodeJpeg(Bytes file);
Picture decodePng(Bytes file);
Picture decodeBmp(Bytes file);
Picture decodeXpm(Bytes file);
Picture decodePnm(Bytes file);
Picture decodeIco(Bytes file);  // icons
Picture decodeCur(Bytes file);  // cursors
Picture decodeIcns(Bytes file);
