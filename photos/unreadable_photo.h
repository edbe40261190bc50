#pragma once

#include "text/error.h"

// A photo the import skips: its message is the short reason given in the
// report ("image endommagée"). Any other Error, such as a target that cannot
// be written, stops the import instead.
class UnreadablePhoto : public Error {
public:
    using Error::Error;
};
