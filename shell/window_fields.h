#pragma once

#include "publish/publication_target.h"
#include "record/slideshow_record.h"

struct Form1Controls;

// The fields of the window that a slideshow keeps in its record. Whether
// the user accepted FTP without encryption is no control's: it is left
// false here, for the window to fill in.
SlideshowFields windowFields(const Form1Controls& controls);

// Shows a slideshow's kept fields as the program's change, not the user's:
// none of the signals by which the user's edits lock the cover template
// is emitted.
void showWindowFields(Form1Controls& controls, const SlideshowFields& fields);

// Where "Etape 4" says to publish, as its fields stand.
PublicationTarget windowTarget(const Form1Controls& controls);

// The port's placeholder shows the chosen protocol's own port.
void showDefaultPort(Form1Controls& controls);
