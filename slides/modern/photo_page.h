#pragma once

#include "slides/modern/modern_show.h"

#include <QStringList>

// The page of show.photos[index] (index below their count), named by its
// pageName: the photo at its size, both densities offered when it has
// them, fetched first; its caption under it for a narration; the links to
// the previous and the next photo's pages (to the cover page past either
// end), to the overview (at this photo's thumbnail) and to the cover page;
// the position "12 / 80". Without JavaScript these are plain links; a line
// of the head marks the page for the style sheet to give the script's
// controls their place from the first paint; the shared script reveals the
// Lecture, delay and full screen controls, reads
// the delay and the first and last pages from <body>, and preloads the next
// photo named on the "suivante" link. The sharing tags come with a public
// address. Lines, for writeTextPage().
QStringList photoPage(const ModernShow& show, qsizetype index);

// The same with `photo` in the place of show.photos[index]: of the other
// photos, a page needs neither their sizes nor their captions, so a run
// composes it as soon as it knows its own photo.
QStringList photoPage(const ModernShow& show, qsizetype index, const ModernPhoto& photo);
