#pragma once

#include "text/error.h"

#include <QString>

#include <functional>

// The message of the Error that `call` throws; empty when it throws none.
// Any other exception goes on to the test, which fails on it.
inline QString errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}
