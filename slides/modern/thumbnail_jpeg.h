#pragma once

#include <QByteArray>
#include <QImage>

// `image` as a baseline JPEG of quality 75, the settings of Qt's own
// writer, compressed by libjpeg straight from the image's rows: for a
// thumbnail, about two thirds of what Qt's writer takes with its copy of
// every row. Throws Error "Stream write error" when libjpeg fails.
QByteArray jpegBytes(const QImage& image);
