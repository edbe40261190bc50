#pragma once

#include <QString>

// The progress bar's text: "{done} / {count}", and "Annulé: {done} / {count}"
// once a job was cancelled there.
QString progressText(int done, int count, bool cancelled = false);
