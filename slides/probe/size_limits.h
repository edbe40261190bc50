#pragma once

#include "text/error.h"

#include <QtGlobal>

// The row-by-row decoders hold one row of pixels, and the preview reducer one
// table entry per source column, so the width a header may declare is capped
// before anything is allocated. The height costs no memory, and only the rows
// really present in a file are walked, so it is not capped.
inline constexpr qint32 maxDecodedWidth = 1 << 20;

// What a picture past a decoder's limits fails with.
inline Error pictureTooLarge(quint64 width, quint64 height)
{
    return Error(QStringLiteral("Picture too large to read: %1 x %2 pixels").arg(width).arg(height));
}
