#pragma once

#include "slides/modern/modern_show.h"

#include <QString>

// The Open Graph and Twitter card tags of one page of the presentation, on
// one line, for a link to it shared on a social network or in a message:
// its title, its address and the card's photo (the page's own, or the first
// for the cover and the overview; none for a show without photos), every
// address absolute under `publicAddress`. Empty without a public address:
// a page opened from a disk has no address a card could name. The title is
// plain text.
QString shareTags(const QString& publicAddress, const QString& pageName, const QString& pageTitle,
                  const ModernPhoto* photo);
