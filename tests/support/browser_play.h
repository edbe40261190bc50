#pragma once

#include <QString>

// What the browser tests share: a play script run by node in Debian's
// Chromium, against the expectations it is given.

// Why this machine cannot run a browser test (no node, no Chromium); empty
// when it can.
QString browserMissing();

// Runs the node script `script` with `expectationsFile`, the browser's
// profile and files in `tempFolder`; a failure of the test when a check
// fails. A browser that crashes under a loaded machine says nothing of the
// page: it is started once more, and only a second loss fails.
void runPlayScript(const QString& script, const QString& expectationsFile, const QString& tempFolder);
