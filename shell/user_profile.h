#pragma once

#include <QString>

// The user's profile folder, where the folder chooser of "Etape 1" and the
// file list start: "USERPROFILE" when it is set, else "HOME", empty when
// neither is.
//
// USERPROFILE is Windows's name for that folder. On Linux, where nothing
// sets it, HOME stands in; it is still read first, so that one variable
// moves where the window starts, on every system, without moving the home
// folder that ssh's files and the user's configuration follow
// (userPublicationRequest()): the window's tests and the screenshot script
// start in folders of their own that way.
QString userProfileFolder();
