#pragma once

#include "slides/probe/input.h"
#include "slides/probe/probe.h"

// One decoder per picture kind. Each reads the whole file from `file`
// (never empty), returns the size its format defines and the preview
// reduced to previewDrawSize(), and throws Error on damaged content. Data
// that ends early, a file cut short or shrinking while it is read, is read
// as the format's truncation rules say. None ever holds more than the
// preview plus a bounded working buffer, stated in each decoder's file.
using Decoder = Picture (*)(const Input& file);

Picture decodeJpeg(const Input& file);
// The same, but from the same decoding the picture reduced to `size`
// (ReducedSize, in probe.h) into Picture::reduced: libjpeg's scale then
// covers that size, and previewOf() makes the preview from it.
Picture decodeJpegReduced(const Input& file, ReducedSize size);
Picture decodePng(const Input& file);
Picture decodeBmp(const Input& file);
Picture decodeXpm(const Input& file);
Picture decodePnm(const Input& file);
Picture decodeIcns(const Input& file);
// Icons and cursors: the image chosen is the one closest to the standard
// size, then to `screenDepth` bits a pixel.
Picture decodeIco(const Input& file, int screenDepth);
Picture decodeCur(const Input& file, int screenDepth);
