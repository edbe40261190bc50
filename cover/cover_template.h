#pragma once

#include <QString>

// The sample cover page the window starts with: 58 lines holding a sample
// slideshow, the text ending with a line break.
QString coverTemplateText();
