#pragma once

#include <QString>

// The user's profile folder: "USERPROFILE" when it is set, else "HOME",
// empty when neither is.
QString userProfileFolder();
