// One logged error, already redacted: what "errors.log" holds a line of and what error reports
// are made from.
#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/stack_trace.h"

namespace kestrova::error_log {

// The context of the entry a start makes of what an earlier run could only leave behind (the
// marker of a fatal signal): the error happened before this start.
inline constexpr const char* kPreviousRunContext = "previous run";

using Clock = std::chrono::system_clock;
using Instant = std::chrono::time_point<Clock, std::chrono::microseconds>;

struct ErrorLogEntry {
    Instant time;                        // UTC, microsecond precision
    std::optional<std::string> build;    // "1.6.0+212", or none while unknown
    std::string source;                  // "platform", "gtk", ...
    std::optional<std::string> context;  // one line, redacted
    std::string summary;                 // describeError
    std::string reportMessage;           // reportErrorText
    std::vector<std::string> frames;     // extractFrames

    // Builds an entry from a raw error. Every text is reduced here, whatever the caller passes:
    // nothing that reaches an entry can carry note text or a secret.
    static ErrorLogEntry capture(std::optional<std::string> build,
                                 std::optional<std::string_view> context,
                                 const std::exception_ptr& error, std::string_view source,
                                 const StackTrace& stackTrace, Instant time);

    // "2026-12-17T12:00:00.123Z b1.6.0+212 platform [ctx] Summary | a.cpp:1 f > ..."
    std::string toLogLine() const;
    // Header items first, then the first four other frames.
    std::vector<std::string> lineFrames() const;
    std::string fingerprint() const;
    // The context when it looks like a library name (letters, spaces, dots, dashes; 1 to 48).
    std::optional<std::string> reportLibrary() const;
};

// "YYYY-MM-DDTHH:MM:SS.mmm[uuu]Z"; the microsecond digits only when they are not zero.
std::string formatIsoTime(Instant time);

}  // namespace kestrova::error_log
