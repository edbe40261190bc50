#pragma once

#include "slides/modern/modern_show.h"

#include <QStringList>

// The overview page: every photo of the show as its thumbnail (from the
// thumbnail folder, at thumbnailSize()) in a grid, in list order, each
// leading to its photo's page and anchored by its name, so that a photo
// page's link back shows that photo; the thumbnails past the first row
// (four) loaded only as they come into view. A link starts the show at its
// first photo; the cover page's start link comes here with "?lecture" or
// "?debut", which the shared script follows to that first photo. The
// sharing tags show the first photo. Lines, for writeTextPage().
QStringList overviewPage(const ModernShow& show);
