#pragma once

#include <QSize>

// The preview view is 240 x 180. A picture that fits is drawn at its own
// size; a larger one is scaled down to fit, keeping its proportions, with
// the remainders of the divisions dropped. Never enlarged.
inline constexpr int previewViewWidth = 240;
inline constexpr int previewViewHeight = 180;

QSize previewDrawSize(qint32 width, qint32 height);
