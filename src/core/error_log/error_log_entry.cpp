/*
 * Reduces a raw exception to a redacted entry and renders that entry as a log line, a fingerprint
 * and an optional library name. capture does the reduction once, so the other methods work on text
 * already cleaned and never go back to the exception. toLogLine joins the parts with formatIsoTime
 * and lineFrames, then scrubs the whole line again, while fingerprint passes on the full frame
 * list.
 */
#include "core/error_log/error_log_entry.h"

#include <array>
#include <cstdio>

#include "core/error_log/error_log_redaction.h"
#include "core/text/regex.h"

namespace kestrova::error_log {
namespace {

// A context is free text from the caller; it is bounded and cleaned like an error text, so a
// caller that passes a path, an address or a token does not put it on disk.
constexpr std::size_t kMaxContext = 200;

// Scrubbing has to come before clipping. A 30-character token starting 185 units into the text
// would otherwise be cut to 14 characters, too short for the 24-character run that marks a secret,
// and its start would stay readable.
std::string cleanContext(std::string_view context) {
    const std::string collapsed = collapseWhitespace(context);
    return clipText(scrubSecrets(collapsed), kMaxContext);
}

}  // namespace

ErrorLogEntry ErrorLogEntry::capture(std::optional<std::string> build,
                                     std::optional<std::string_view> context,
                                     const std::exception_ptr& error, std::string_view source,
                                     const StackTrace& stackTrace, Instant time) {
    ErrorLogEntry entry;
    entry.time = time;
    if (build) {
        entry.build = clipText(scrubSecrets(collapseWhitespace(*build)), 40);
    }
    entry.source = clipText(scrubSecrets(collapseWhitespace(source)), 40);
    if (context) {
        entry.context = cleanContext(*context);
    }
    // The summary goes into the log line. The report message feeds the fingerprint and carries
    // message text only for the error kinds that isProgrammingError accepts.
    entry.summary = describeError(error);
    entry.reportMessage = reportErrorText(error);
    entry.frames = extractFrames(stackTrace);
    return entry;
}

std::string formatIsoTime(Instant time) {
    // Rounding down, not toward zero, keeps the time of day non-negative for instants before 1970.
    const auto days = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day ymd{days};
    const std::chrono::hh_mm_ss hms{time - days};
    const auto micros = hms.subseconds().count();
    std::array<char, 48> buffer{};
    int n = std::snprintf(buffer.data(), buffer.size(), "%04d-%02u-%02uT%02d:%02d:%02d.%03lld",
                          static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                          static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                          static_cast<int>(hms.minutes().count()),
                          static_cast<int>(hms.seconds().count()),
                          static_cast<long long>(micros / 1000));
    std::string out(buffer.data(), static_cast<std::size_t>(n));
    // 5042 microseconds print as .005 and then 042, giving .005042Z; 5000 print as .005Z.
    if (micros % 1000 != 0) {
        n = std::snprintf(buffer.data(), buffer.size(), "%03lld",
                          static_cast<long long>(micros % 1000));
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return out + "Z";
}

std::vector<std::string> ErrorLogEntry::lineFrames() const {
    std::vector<std::string> out;
    for (const auto& frame : frames) {
        if (isHeaderFrame(frame)) {
            out.push_back(frame);
        }
    }
    // The limit of four counts these other frames alone; header frames were all taken in the first
    // pass.
    std::size_t taken = 0;
    for (const auto& frame : frames) {
        if (taken < 4 && !isHeaderFrame(frame)) {
            out.push_back(frame);
            ++taken;
        }
    }
    return out;
}

std::string ErrorLogEntry::toLogLine() const {
    std::string line = formatIsoTime(time);
    line += build ? " b" + *build : std::string(" b?");
    line += ' ';
    line += source;
    if (context && !context->empty()) {
        line += " [" + *context + "]";
    }
    line += ' ';
    line += summary;
    line += " |";
    const auto items = lineFrames();
    if (items.empty()) {
        line += " no app frames";
    } else {
        for (std::size_t i = 0; i < items.size(); ++i) {
            line += i == 0 ? " " : " > ";
            line += items[i];
        }
    }
    // The last step before the line is written: whatever still looks like a secret goes.
    return scrubSecrets(collapseWhitespace(line));
}

// Time, build and context stay out, so the same fault seen in two builds can share a fingerprint.
std::string ErrorLogEntry::fingerprint() const {
    return fingerprintOf(source, reportMessage, frames);
}

std::optional<std::string> ErrorLogEntry::reportLibrary() const {
    if (!context) {
        return std::nullopt;
    }
    // If building or running the pattern throws, the context counts as no library name. A failed
    // build of the static is tried again on the next call.
    try {
        static const text::Regex libraryName(
            "^[A-Za-z .-]{1,48}$", text::RegexOptions{.syntax = text::RegexSyntax::EcmaScript});
        if (libraryName.contains(*context)) {
            return context;
        }
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace kestrova::error_log
