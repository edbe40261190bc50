#pragma once

#include "record/slideshow_record.h"

struct Form1Controls;

// The fields of the window that a slideshow keeps in its record.
SlideshowFields windowFields(const Form1Controls& controls);

// Shows a slideshow's kept fields as the program's change, not the user's:
// none of the signals by which the user's edits lock the cover template
// is emitted.
void showWindowFields(Form1Controls& controls, const SlideshowFields& fields);
