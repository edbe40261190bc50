#include "shell/window_size.h"

#include <algorithm>

namespace {

constexpr QSize designSize(1232, 841);
constexpr QPoint designPlace(12, 98);
// Room kept for a window manager's borders and title bar, which are not
// known before the window is shown.
constexpr QSize frame(16, 48);

} // namespace

QRect initialWindowGeometry(const QRect& available)
{
    if (available.isEmpty())
        return {designPlace, designSize};
    const QSize size(std::min(designSize.width(), available.width() - frame.width()),
                     std::min(designSize.height(), available.height() - frame.height()));
    QPoint place = available.topLeft() + designPlace;
    if (place.x() + size.width() + frame.width() > available.right() + 1)
        place.setX(available.left() + frame.width() / 2);
    if (place.y() + size.height() + frame.height() > available.bottom() + 1)
        place.setY(available.top() + frame.height() - frame.width() / 2);
    return {place, size};
}
