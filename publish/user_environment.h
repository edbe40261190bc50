#pragma once

#include "publish/publication_request.h"

// A publication request with what the user's environment gives rather than
// the window: the known_hosts file in the home folder (HOME), where ssh and
// Kelvora record the server keys the user trusts; the file of the
// certificates the user accepted, "kelvora/certificats-acceptes.json" in
// the user's configuration folder; the user's SSH keys, as ssh names them
// in the home folder; and the SSH agent SSH_AUTH_SOCK names. The window
// fills in the rest; tests build requests of their own, with files in their
// own folders and no agent.
PublicationRequest userPublicationRequest();
