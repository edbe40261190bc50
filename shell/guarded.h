#pragma once

#include "shell/error_dialog.h"
#include "text/error.h"

#include <exception>
#include <utility>

// Wraps an event handler so that no exception crosses Qt's signal
// machinery: whatever the handler raises is shown in the default error
// dialog, and the window goes on with the state the handler left.
template <typename Handler>
auto guarded(Handler handler)
{
    return [handler = std::move(handler)]() {
        try {
            handler();
        } catch (const Error& error) {
            showDefaultError(error.message());
        } catch (const std::exception& error) {
            showDefaultError(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            showDefaultError(QStringLiteral("Unknown error"));
        }
    };
}

// Wraps the end of a job the same way: an error that stopped the job, or one
// raised while its end is handled, goes to the default error dialog.
template <typename Finished>
auto guardedResult(Finished finished)
{
    return [finished = std::move(finished)](const auto&... result) { guarded([&] { finished(result...); })(); };
}
