#pragma once

// How the import's own libjpeg decoders and encoders learn that libjpeg
// failed. libjpeg reports a fatal error through a callback that must not
// return, so it leaves by longjmp to `jump`: the functions holding the
// setjmp are kept to C (no object with a destructor lives in them, none
// of them is on the stack when libjpeg jumps, and no local changed after
// setjmp is read after the jump).
#include "photos/unreadable_photo.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JpegFailure {
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
};

// Makes libjpeg's fatal errors on `info` (a decompress or compress struct
// seen as its common part), and its warning that the data was cut short,
// jump to `failure.jump`. Other warnings (damaged data libjpeg gets past, a
// picture whose data ends before its declared size) pass, as libvips reads them.
void catchJpegFailures(j_common_ptr info, JpegFailure& failure);

// The reason given for a JPEG libjpeg failed on.
UnreadablePhoto damagedJpeg();
