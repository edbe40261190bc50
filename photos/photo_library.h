#pragma once

#include <QtGlobal>

// The largest picture the import decodes, in pixels: past it a photo is
// refused from its header, before any pixel is decoded.
inline constexpr qint64 maxPhotoPixels = 200'000'000;

// Sets up libvips for the import, once per process and from any thread:
// every function of this folder that decodes calls it, so calling it at
// start only makes a failure show early. Each picture's work stays on the
// thread that asked for it (the job runner spreads the photos over the
// cores), nothing is cached between pictures, and only the decoders of the
// picture kinds the import takes are enabled.
// Throws Error when libvips cannot start.
void initPhotoLibrary();

// Whether the libvips loader `nickname`, as vips_foreign_find_load() names
// it, reads one of the picture kinds the import takes: JPEG, PNG, TIFF,
// WebP, HEIF. Other kinds (a PDF, an SVG, whatever ImageMagick reads) are
// refused even under a photo's name, and their decoders never run.
bool isPhotoLoader(const char* nickname);
