// What the backend learns about one fault on one UTC day: fingerprint, day, occurrences, source,
// redacted error text and a few frames. Made from error-log entries, kept in "reports.json"
// until sent, and uploaded in batches.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_log/error_log_entry.h"

namespace kestrova::error_report {

using Json = nlohmann::ordered_json;
using error_log::Instant;

struct ErrorReport {
    static constexpr int kMaxOccurrences = 500;
    static constexpr std::size_t kMaxText = 200;
    static constexpr std::size_t kMaxFrames = 12;

    std::string fingerprint;  // 16 lowercase hex digits
    std::string day;          // "YYYY-MM-DD", UTC
    int occurrences = 1;      // 1..500
    std::string source;
    std::optional<std::string> library;
    std::string error;  // at most 200 UTF-16 units
    std::vector<std::string> frames;
    std::optional<std::string> build;  // stored, not sent per report; batches group by it

    static ErrorReport fromEntry(const error_log::ErrorLogEntry& entry);
    // None when a required member is missing or malformed. A frame that is not a text throws
    // (the whole state file then counts as damaged).
    static std::optional<ErrorReport> fromStoredJson(const Json& value);

    Json toJson() const;        // the upload form
    Json toStoredJson() const;  // the upload form and "build"
    ErrorReport addOccurrence() const;

    bool operator==(const ErrorReport&) const = default;
};

// "YYYY-MM-DD" of the instant's UTC date.
std::string dayKey(Instant instant);
// Days from 1970-01-01; -2^30 when the text is not a valid date.
long long dayNumber(std::string_view day);
// From one day ahead of `today` to 13 days back.
bool isRecentDay(std::string_view day, std::string_view today);

}  // namespace kestrova::error_report
