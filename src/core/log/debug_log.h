// Developer diagnostics: short tagged lines for whoever runs a debug build. Release builds write
// nothing at all; user-facing failures belong in the error log, never here.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#ifndef KESTROVA_DEBUG_BUILD
#define KESTROVA_DEBUG_BUILD 0
#endif

namespace kestrova {

// The one switch: true only in Debug builds. Every debugLog call is a no-op when it is false.
constexpr bool debugLogEnabled() noexcept {
    return KESTROVA_DEBUG_BUILD != 0;
}

// One line as the sink receives it. Empty fields were not given.
struct DebugLogEntry {
    std::string message;
    std::string tag;         // e.g. "DB_STARTUP"
    std::string error;       // the error's text
    std::string stackTrace;  // a captured trace in text form
};

using DebugLogSink = std::function<void(const DebugLogEntry& entry)>;

// Writes one line (to stderr, or to the installed sink). Never throws; thread-safe.
void debugLog(std::string_view message, std::string_view tag = {}, std::string_view error = {},
              std::string_view stackTrace = {}) noexcept;

// The same with an error object; its text comes from describeError.
void debugLog(std::string_view message, std::string_view tag, const std::exception_ptr& error,
              std::string_view stackTrace = {}) noexcept;

// Replaces where lines go (an empty sink means stderr); returns the previous sink. For tests and
// for a host that wants the lines elsewhere. A sink that throws is ignored.
DebugLogSink setDebugLogSink(DebugLogSink sink);

// "what()" of a std::exception, the text of a thrown string, or "unknown error".
std::string describeError(const std::exception_ptr& error) noexcept;

// The text form written to stderr: "[TAG] message: error" and the trace on following lines.
std::string formatDebugLogEntry(const DebugLogEntry& entry);

}  // namespace kestrova
