#pragma once

#include <QStringList>

// An empty folder text names the root of the file system. A test that gives
// one to the program runs at a temporary root: again, in a child process
// whose root (chroot) is a new temporary folder holding `rootFiles` (one
// byte each) and a "tmp" folder for the test's own temporary folders. What
// the program would read or write at "/" is then there, never at the
// machine's root, and the test sees it.
// Returns true where the test goes on: in that child; or here, when no child
// can have a root of its own, no file is asked for at the root and this
// process cannot write at "/" anyway. Otherwise it makes the child's outcome
// the test's (see adoptChildOutcome) and returns false.
bool atTemporaryRoot(const QStringList& rootFiles = {});

// For main, once Qt is up: enters the temporary root the parent asked for,
// if any. False, with the reason on the standard error, when that fails.
bool enterAskedTemporaryRoot();
