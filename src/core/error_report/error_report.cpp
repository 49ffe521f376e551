/*
 * Turns error-log entries into daily reports, converts reports to and from JSON, and does the
 * arithmetic on their text dates. A report starts in fromEntry, goes to disk through toStoredJson,
 * comes back through fromStoredJson and leaves for the backend through toJson. Both ways in clip
 * the error text and frames to the same limits, so a report read from disk is bounded like a new
 * one. No state is shared: repeats are counted on copies, and the functions depend only on their
 * arguments.
 */
#include "core/error_report/error_report.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "core/error_log/error_log_redaction.h"

namespace kestrova::error_report {
namespace {

// Far below the number of any four-digit year (year 0 is near -719528), so it cannot be mistaken
// for a real day, yet small enough that subtracting it cannot overflow.
constexpr long long kBadDay = -(1LL << 30);

bool isFingerprint(const std::string& text) {
    return text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Shape only: "2024-13-45" passes here and in fromStoredJson. dayNumber does the calendar check.
bool isDayShape(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) {
            return false;
        }
    }
    return true;
}

Json optionalText(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

// One entry is one occurrence, so the default count of 1 stays.
ErrorReport ErrorReport::fromEntry(const error_log::ErrorLogEntry& entry) {
    ErrorReport report;
    report.fingerprint = entry.fingerprint();
    report.day = dayKey(entry.time);
    report.source = entry.source;
    report.library = entry.reportLibrary();
    report.error = error_log::clipText(entry.reportMessage, kMaxText);
    for (std::size_t i = 0; i < entry.frames.size() && i < kMaxFrames; ++i) {
        report.frames.push_back(error_log::clipText(entry.frames[i], kMaxText));
    }
    report.build = entry.build;
    return report;
}

std::optional<ErrorReport> ErrorReport::fromStoredJson(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    // Null for a missing key and for a value that is not a text alike, so a "library" or "build"
    // stored as JSON null reads back as none.
    const auto text = [&](const char* key) -> const Json* {
        const auto it = value.find(key);
        return it != value.end() && it->is_string() ? &*it : nullptr;
    };
    const Json* fingerprint = text("fingerprint");
    const Json* day = text("day");
    const Json* source = text("source");
    const Json* error = text("error");
    const auto occurrences = value.find("occurrences");
    const auto frames = value.find("frames");
    // The order matters: each null, end and type test stands before the expression that relies on
    // it, and the short-circuit keeps a malformed object from being dereferenced.
    if (fingerprint == nullptr || day == nullptr || source == nullptr || error == nullptr ||
        occurrences == value.end() || !occurrences->is_number_integer() || frames == value.end() ||
        !frames->is_array() || !isFingerprint(fingerprint->get<std::string>()) ||
        !isDayShape(day->get<std::string>())) {
        return std::nullopt;
    }
    ErrorReport report;
    report.fingerprint = fingerprint->get<std::string>();
    report.day = day->get<std::string>();
    const auto count = occurrences->get<long long>();
    // Clamped while still a long long, since narrowing first could change the value: -3 becomes 1
    // and 9000 becomes 500.
    report.occurrences = static_cast<int>(std::clamp<long long>(count, 1, kMaxOccurrences));
    report.source = source->get<std::string>();
    if (const Json* library = text("library")) {
        report.library = library->get<std::string>();
    }
    report.error = error_log::clipText(error->get<std::string>(), kMaxText);
    // Frames past the twelfth are dropped unread, so a value there that is not a text does not
    // throw.
    for (std::size_t i = 0; i < frames->size() && i < kMaxFrames; ++i) {
        const Json& frame = (*frames)[i];
        if (!frame.is_string()) {
            throw std::runtime_error("stored report frame is not a text");
        }
        report.frames.push_back(error_log::clipText(frame.get<std::string>(), kMaxText));
    }
    if (const Json* build = text("build")) {
        report.build = build->get<std::string>();
    }
    return report;
}

Json ErrorReport::toJson() const {
    Json out = Json::object();
    out["fingerprint"] = fingerprint;
    out["day"] = day;
    out["occurrences"] = occurrences;
    out["source"] = source;
    // An absent library is written as null, so the key is present in every report.
    out["library"] = optionalText(library);
    out["error"] = error;
    out["frames"] = frames;
    return out;
}

Json ErrorReport::toStoredJson() const {
    Json out = toJson();
    out["build"] = optionalText(build);
    return out;
}

ErrorReport ErrorReport::addOccurrence() const {
    ErrorReport copy = *this;
    // The count saturates: 499 becomes 500, and 500 stays 500.
    copy.occurrences = std::min(occurrences + 1, kMaxOccurrences);
    return copy;
}

std::string dayKey(Instant instant) {
    // floor rounds towards the past, so one second before the epoch falls on 1969-12-31; a
    // truncating cast would give 1970-01-01.
    const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(instant)};
    std::array<char, 32> buffer{};
    const int n =
        std::snprintf(buffer.data(), buffer.size(), "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

long long dayNumber(std::string_view day) {
    const std::string text(day);
    if (!isDayShape(text)) {
        return kBadDay;
    }
    // The shape check left only digits here, so stoi cannot throw.
    const int y = std::stoi(text.substr(0, 4));
    const unsigned m = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
    const unsigned d = static_cast<unsigned>(std::stoi(text.substr(8, 2)));
    const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m),
                                          std::chrono::day(d)};
    // Without this test "2023-02-29" would silently count as 1 March.
    if (!ymd.ok()) {
        return kBadDay;
    }
    return std::chrono::sys_days(ymd).time_since_epoch().count();
}

bool isRecentDay(std::string_view day, std::string_view today) {
    const long long diff = dayNumber(today) - dayNumber(day);
    // With today 2024-03-10, 2024-03-11 gives -1 and 2024-02-26 gives 13, both accepted;
    // 2024-02-25 gives 14 and is too old. A malformed day against a valid today differs by about
    // 2^30 and fails.
    return diff >= -1 && diff <= 13;
}

}  // namespace kestrova::error_report
