// What the feedback screen shows and attaches of the error log: how much it holds, its newest
// lines up to 12 KiB, and the texts that describe both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error_log/error_log.h"

namespace kestrova::error_log {

struct ErrorLogSummary {
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
    bool operator==(const ErrorLogSummary&) const = default;
};

struct ErrorLogAttachment {
    static constexpr std::size_t kMaxBytes = 12288;

    std::string text;  // kept lines in file order, joined by "\n", no final line break
    std::uint64_t includedEntries = 0;
    std::uint64_t totalEntries = 0;

    // "Error log (2 entries)" or "Error log (last 3 of 9 entries)".
    std::string header() const;
};

// Lines as a standard line splitter sees them: "\n", "\r\n" or "\r" end a line, a final break
// adds no empty line, empty lines inside count.
std::vector<std::string_view> splitLogLines(std::string_view text);

// Both wait for every line already handed to the log. A file that cannot be read throws
// FileSystemError. With no store: 0 entries and 0 bytes, and no attachment.
ErrorLogSummary summarizeErrorLog(const ErrorLog& log);
std::optional<ErrorLogAttachment> errorLogAttachment(const ErrorLog& log);
// The newest lines of a log text that fit in 12 KiB (the newest always kept); none when empty.
std::optional<ErrorLogAttachment> attachmentFromText(std::string_view text);

// "1 entry", "0 entries", "2 entries".
std::string entryCountLabel(std::uint64_t n);
// "Empty", or "3 entries, under 1 KB" / "3 entries, 2 KB".
std::string errorLogSummaryLabel(const ErrorLogSummary& summary);

}  // namespace kestrova::error_log
