#pragma once

// A whole slideshow of the modern presentation written by its own composers,
// for what plays it in a browser: the browser tests and the viewer's
// benchmark.
#include "slides/modern/modern_show.h"

#include <QSize>
#include <QString>

#include <functional>

// Writes a picture of `size` at `path`; throws std::runtime_error when it cannot.
using DrawPicture = std::function<void(const QString& path, QSize size)>;

// Every file of `show` into `folder`, as Steps 2 and 3 leave them: each image
// in images_h810, at twice its size in images_h1620 when the photo has one,
// as a thumbnail; the photo pages (each photo's pageName set from the
// image list), the overview, a cover with a ZIP link, the script and the
// style sheet. Writing again over an earlier show replaces its pages.
// Throws std::runtime_error when a file cannot be written.
void writeModernShow(const QString& folder, ModernShow& show, const DrawPicture& draw);
