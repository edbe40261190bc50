#pragma once

#include "cover/cover_update.h"

#include <QString>

// The two ways the program writes a slideshow, in the order CBPresentation
// offers them. The classic pages are what the program always wrote; the
// modern presentation only changes what Etape 2 and Etape 3 write.
enum class Presentation { Classic = 0, Modern = 1 };

// The presentation CBPresentation's selection index names; an index this
// version does not know is the classic pages.
Presentation presentationAt(int index);

// The cover page template the window shows for `presentation`.
QString presentationCoverTemplate(Presentation presentation);

// The cover page box's text with the user's fields written in where
// `presentation`'s template holds them (updatedCoverText(),
// updatedModernCoverText() with `shareTags`, which the classic page has no
// place for).
QString updatedPresentationCover(Presentation presentation, const QString& text, const CoverFields& fields,
                                 const QString& shareTags);
