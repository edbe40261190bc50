#pragma once

#include "cover/cover_update.h"

#include <QString>

// The cover page of the modern presentation, as the classic one is made:
// the window shows this template, the user's fields are written into it by
// position, hand edits stay.

// The sample cover page: 25 lines holding a sample slideshow, the text
// ending with a line break.
QString modernCoverTemplateText();

// The cover page box's text with the user's fields and `shareTags` (see
// shareTags(); empty for none) written into lines 5, 7, 11, 12, 13, 15,
// 18, 20 and 22, as updatedCoverText() does for the classic one: lines
// taken by position whatever the hand edits, none added past the end, the
// final line break kept or lacking as before. The title is plain text (it
// names every page of the show); the subtitle and the signature are HTML as
// typed. The start link leads to the overview, whose script goes on to the
// first photo, playing for an automatic start: the cover then never names a
// photo that a later import could take away.
QString updatedModernCoverText(const QString& text, const CoverFields& fields, const QString& shareTags);
