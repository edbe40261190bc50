#pragma once

#include "publish/publication_request.h"

#include <functional>

// How a publication talks with the one who started it.
struct PublicationHooks {
    PublicationQuestion ask;          // blocks until answered; false when it was not
    std::function<bool()> cancelled;  // polled; stops the transfer under way
    std::function<void(int done, int count)> progress;

    // Whether the user answered "Oui"; not when nobody can answer.
    bool agreed(const QString& text) const { return ask && ask(text); }
    // Whether the user cancelled, as `cancelled` says when there is one.
    bool stopped() const { return cancelled && cancelled(); }
};

// Publishes the slideshow: checks the server's key or certificate, lists
// what the server holds, sends, renames and removes what the plan says,
// each file written under a temporary name and renamed, the cover page
// last; keeps in the slideshow's record what reached the server, however
// it ended. Returns with `declined` set when the user answered "Non";
// throws Error in French, naming the server, when it failed, and
// RcloneCancelled when it was cancelled.
PublicationOutcome publishSlideshow(const PublicationRequest& request, const PublicationHooks& hooks);
