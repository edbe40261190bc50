/*
 * Fits a picture's size into the preview view, trying the full width first and falling back to the
 * full height.
 */
#include "slides/probe/preview_size.h"

QSize previewDrawSize(qint32 width, qint32 height)
{
    if (width <= previewViewWidth && height <= previewViewHeight)
        return {width, height};
    if (width <= 0 || height <= 0)
        return {0, 0};
    // 64-bit products: a 32-bit size times 240 does not fit in 32 bits.
    const qint64 w = width, h = height;
    qint64 drawnHeight = h * previewViewWidth / w;
    qint64 drawnWidth = previewViewWidth;
    // 400 x 600 would be 360 high at full width, so it becomes 120 x 180.
    if (drawnHeight > previewViewHeight) {
        drawnHeight = previewViewHeight;
        drawnWidth = w * previewViewHeight / h;
    }
    return {int(drawnWidth), int(drawnHeight)};
}
