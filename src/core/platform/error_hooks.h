// The one place where errors that nobody caught end up: exceptions escaping a main-loop callback,
// a detached task or a timer are routed to a single process-wide handler (the error log, later).
#pragma once

#include <exception>
#include <functional>
#include <string_view>

namespace kestrova {

using UncaughtErrorHandler = std::function<void(std::exception_ptr error, std::string_view context)>;

// Replaces the handler; returns the previous one. Thread-safe.
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);

// Hands an escaped error to the handler (from any thread). Never throws; with no handler set the
// error goes to the debug log.
void reportUncaughtError(std::exception_ptr error, std::string_view context) noexcept;

}  // namespace kestrova
