#pragma once

// The colour depth an icon's image is chosen for: the primary screen's when
// the program has a screen, else 32, a true-colour screen. The screen is
// read once, on the thread that makes the application object, when it is
// made; any thread may then ask, the probe's workers included.
int screenDepth();
