// A fatal signal (a segmentation fault, an abort) ends the process where nothing may allocate or
// lock, so the error log cannot take the line then. The handler only writes a small marker file
// with async-signal-safe calls and lets the signal end the process as it would have; the next
// start turns the marker into an entry of the error log, which reaches the reporter like any
// other error.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/stack_trace.h"

namespace kestrova::error_log {

// Handles SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT from now on: writes `marker` (the signal
// and the raw frame addresses) and re-raises the signal with its default action. Only the first
// call installs; later calls change nothing. Left out under AddressSanitizer, whose own report
// says more.
void installFatalSignalMarker(const std::filesystem::path& marker);

struct FatalSignalRecord {
    std::string signal;              // "SIGSEGV (Segmentation fault)"
    std::vector<StackFrame> frames;  // innermost first; the function as the binary names it
};

// What an earlier run left at `marker`, and the marker removed; none when there is no marker.
// Never throws.
std::optional<FatalSignalRecord> takeFatalSignalMarker(const std::filesystem::path& marker);

// The marker's place beside the log files.
std::filesystem::path fatalSignalMarkerPath();

}  // namespace kestrova::error_log
