#pragma once

#include "publish/publication_job.h"

// A publication request with what the user's environment gives rather than
// the window: the known_hosts file in the home folder (HOME), where ssh and
// Kelvora record the server keys the user trusts, and the file of the
// certificates the user accepted, "kelvora/certificats-acceptes.json" in
// the user's configuration folder. The window fills in the rest; tests
// build requests of their own, with files in their own folders.
PublicationRequest userPublicationRequest();
