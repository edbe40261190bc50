#pragma once

#include <QSize>

#include <algorithm>
#include <cmath>

// The size a picture of `size` takes fitted within `box`, never enlarged,
// each side rounded to the nearest pixel as libvips' thumbnail rounds it.
inline QSize fittedSize(QSize size, QSize box)
{
    const double scale =
        std::min({double(box.width()) / size.width(), double(box.height()) / size.height(), 1.0});
    return {std::max(1, int(std::rint(size.width() * scale))), std::max(1, int(std::rint(size.height() * scale)))};
}
