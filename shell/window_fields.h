#pragma once

#include "publish/publication_target.h"
#include "record/slideshow_record.h"

struct Form1Controls;

// The fields of the window that a slideshow keeps in its record, the
// server's address without any password typed into it. Whether the user
// accepted FTP without encryption is no control's: it is left false here,
// for the window to fill in.
SlideshowFields windowFields(const Form1Controls& controls);

// Shows a slideshow's kept fields as the program's change, not the user's:
// none of the signals by which the user's edits lock the cover template
// is emitted.
void showWindowFields(Form1Controls& controls, const SlideshowFields& fields);

// Where "Etape 4" says to publish, as its fields stand.
PublicationTarget windowTarget(const Form1Controls& controls);

// A login typed into the server's address goes to the fields made for it:
// its password into the password's, its user name into the user's when
// that is empty; the server's field keeps the address without the password.
void takeLoginFromServer(Form1Controls& controls);

// The port's placeholder shows the chosen protocol's own port.
void showDefaultPort(Form1Controls& controls);
