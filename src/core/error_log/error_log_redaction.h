// Reduces an error to text that is safe to keep on disk or send away: user data (note text,
// paths, addresses, ids, secrets) is removed, and every fault gets a stable fingerprint so that
// reports of the same fault from different runs and devices can be counted together. Every
// function here is pure and never throws.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/stack_trace.h"

namespace kestrova::error_log {

// The unqualified name of the error's most derived type ("runtime_error", "SqliteException");
// a leading "_" is dropped. "unknown" for an empty pointer.
std::string errorTypeName(const std::exception_ptr& error);

// The redacted first line of an error's text: cut before a content or secret field, quoted
// texts, paths, ids, e-mail addresses and secret-looking tokens replaced, white space collapsed,
// at most 160 UTF-16 units.
std::string redactErrorSummary(std::string_view text);

// The one-line description written to the log: the type name alone for data-bearing types,
// else "Type: redacted text".
std::string describeError(const std::exception_ptr& error);

// The error text of reports and fingerprints: describeError for faults of the program itself
// (bad casts, out-of-range, bad_alloc, ...), the type name alone for every other error.
std::string reportErrorText(const std::exception_ptr& error);

// Up to 12 frames of the app's own code, each "path/in/src.cpp:line function".
std::vector<std::string> extractFrames(const StackTrace& trace);

// Replaces whatever still looks like a secret in an already formed text (e-mail addresses, ids,
// "password=..." style fields, long opaque tokens) while keeping paths and frames readable. The
// last step before anything is written or sent.
std::string scrubSecrets(std::string_view text);

// Collapses every run of white space to one space and trims both ends.
std::string collapseWhitespace(std::string_view text);

// At most `max` UTF-16 units; a longer text keeps max - 1 units (never half a surrogate pair)
// and ends in "…".
std::string clipText(std::string_view text, std::size_t max);

// FNV-1a over the UTF-16 code units of the text, as 8 lowercase hex digits.
std::string fnv1aHex(std::string_view text, std::uint32_t basis);

// 16 lowercase hex digits over source, report message (digit runs folded) and the first four
// non-header frames (absolute addresses dropped).
std::string fingerprintOf(std::string_view source, std::string_view reportMessage,
                          const std::vector<std::string>& frames);

// Header items of a trace ("key=value") are the only frames that contain "=".
inline bool isHeaderFrame(std::string_view frame) {
    return frame.find('=') != std::string_view::npos;
}

}  // namespace kestrova::error_log
