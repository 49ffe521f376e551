/*
 * Reads the log text through ErrorLog::withStore, splits it into lines, and derives from them the
 * entry count, the attachment and their labels. File reads happen under the log's mutex, so a
 * callback given to withStore must not call back into the log's locking methods.
 */
#include "core/error_log/error_log_excerpt.h"

#include <algorithm>

namespace kestrova::error_log {

// The returned views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b"; a
// lone "\n" gives one empty line.
std::vector<std::string_view> splitLogLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

ErrorLogSummary summarizeErrorLog(const ErrorLog& log) {
    return log.withStore([](const ErrorLogStore* store) {
        if (store == nullptr) {
            return ErrorLogSummary{};
        }
        const std::string text = store->readAll();
        return ErrorLogSummary{splitLogLines(text).size(), store->sizeInBytes()};
    });
}

std::optional<ErrorLogAttachment> attachmentFromText(std::string_view text) {
    const auto lines = splitLogLines(text);
    if (lines.empty()) {
        return std::nullopt;
    }
    // Walks back from the newest line, counting one byte per line break. Lines of 7000, 6000 and
    // 200 bytes give totals of 201, 6202 and 13203; the last passes 12288, so two of three lines
    // stay. The check on `first` keeps the newest line whole even when it alone is over the limit.
    std::size_t total = 0;
    std::size_t first = lines.size();
    while (first > 0) {
        total += lines[first - 1].size() + 1;
        if (total > ErrorLogAttachment::kMaxBytes && first < lines.size()) {
            break;
        }
        --first;
    }
    ErrorLogAttachment out;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) {
            out.text += '\n';
        }
        out.text += lines[i];
    }
    out.includedEntries = lines.size() - first;
    out.totalEntries = lines.size();
    return out;
}

std::optional<ErrorLogAttachment> errorLogAttachment(const ErrorLog& log) {
    // Only the read holds the lock; splitting and joining work on the copy, so writers wait less.
    const std::string text = log.withStore([](const ErrorLogStore* store) {
        return store == nullptr ? std::string() : store->readAll();
    });
    return attachmentFromText(text);
}

std::string entryCountLabel(std::uint64_t n) {
    return n == 1 ? std::string("1 entry") : std::to_string(n) + " entries";
}

std::string errorLogSummaryLabel(const ErrorLogSummary& summary) {
    if (summary.entries == 0) {
        return "Empty";
    }
    // Rounds to the nearest KB: 1535 bytes show as 1 KB, 1536 as 2 KB.
    const std::string size = summary.bytes < 1024
                                 ? std::string("under 1 KB")
                                 : std::to_string((summary.bytes + 512) / 1024) + " KB";
    return entryCountLabel(summary.entries) + ", " + size;
}

std::string ErrorLogAttachment::header() const {
    if (includedEntries == totalEntries) {
        return "Error log (" + entryCountLabel(includedEntries) + ")";
    }
    return "Error log (last " + std::to_string(includedEntries) + " of " +
           std::to_string(totalEntries) + " entries)";
}

}  // namespace kestrova::error_log
