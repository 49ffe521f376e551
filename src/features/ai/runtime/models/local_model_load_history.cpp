/*
 * Keeps two JSON texts in the preferences store: one slot for the load under way, and one map from
 * model to build and failed windows. A load calls recordAttempt first, then clearAttempt when it
 * succeeds or recordFailure when it does not. recordAttempt, failedWindows and reset begin by
 * turning a leftover attempt into a failure, so a load that took the process down is counted
 * before the history is used. The map is read and written whole on each change; only the in-flight
 * flag lives in memory.
 */
#include "features/ai/runtime/models/local_model_load_history.h"
#include "core/json/json_reader.h"

#include <fmt/format.h>

#include <ctime>
#include <nlohmann/json.hpp>

namespace kestrova::ai {
namespace {

constexpr std::int64_t kFailureLifetimeMicros = 2592000000000;  // 30 days
constexpr const char* kRuntimeRelease = "0.17.1";

}  // namespace

// The release is part of the key, so a runtime update makes earlier failures stop counting, just
// as a new digest does.
std::string modelBuildKey(const LocalChatModel& model) {
    return (model.sha256.empty() ? model.downloadUrl : model.sha256) + "@" + kRuntimeRelease;
}

std::string localIsoTime(std::int64_t micros) {
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}", local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                       micros % 1000000);
}

std::optional<std::int64_t> parseLocalIsoTime(const std::string& text) {
    std::tm local{};
    int micros = 0;
    int consumed = 0;
    // %n stores the number of characters read without adding to the count of 6, so it marks where
    // a fraction would start.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &consumed) != 6) {
        return std::nullopt;
    }
    if (text[static_cast<std::size_t>(consumed)] == '.') {
        // Padded or cut to six digits: ".5" becomes "500000", half a second, and ".1234567" loses
        // its 7.
        std::string fraction = text.substr(static_cast<std::size_t>(consumed) + 1, 6);
        fraction.resize(6, '0');
        micros = std::atoi(fraction.c_str());
    }
    // The text holds the calendar year and month, while tm counts years from 1900 and months from
    // 0. A negative tm_isdst makes mktime work out daylight saving for that date.
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == -1) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(seconds) * 1000000 + micros;
}

LocalModelLoadHistory::LocalModelLoadHistory(std::shared_ptr<PreferencesStore> prefs, Clock clock)
    : prefs_(std::move(prefs)), clock_(std::move(clock)) {}

// The in-flight flag starts false in a new object, so an attempt found in the store then was left
// by an earlier run. The failure is stamped with the current time, not with the attempt's "at"
// value, so its 30 days start at recovery.
void LocalModelLoadHistory::recoverStaleAttempt() {
    if (attemptInFlight_) {
        return;  // this process's own load, still running
    }
    const auto text = prefs_->getString(kWindowAttemptKey);
    if (!text) {
        return;
    }
    const auto attempt = kestrova::readJsonOrDiscarded<nlohmann::json>(*text);
    if (attempt.is_object() && attempt.contains("model") && attempt["model"].is_string() &&
        attempt.contains("build") && attempt["build"].is_string() && attempt.contains("window") &&
        attempt["window"].is_number_integer()) {
        addFailure(attempt["model"].get<std::string>(), attempt["build"].get<std::string>(),
                   attempt["window"].get<int>());
    }
    // Removed after the failure is written, so a crash in between leaves the attempt to be
    // recovered again. Text that does not parse as an attempt is dropped here too.
    prefs_->remove(kWindowAttemptKey);
}

void LocalModelLoadHistory::recordAttempt(const std::string& modelId, const std::string& build,
                                          int window) {
    // There is a single attempt slot, so a leftover has to become a failure before the new attempt
    // overwrites it.
    recoverStaleAttempt();
    attemptInFlight_ = true;
    const nlohmann::ordered_json attempt{
        {"model", modelId}, {"build", build}, {"window", window}, {"at", localIsoTime(clock_())}};
    prefs_->setString(kWindowAttemptKey, attempt.dump());
}

void LocalModelLoadHistory::clearAttempt() {
    prefs_->remove(kWindowAttemptKey);
    attemptInFlight_ = false;
}

// The failure is stored before the attempt is cleared; a crash between the two costs nothing,
// since recovery would only record the same window again.
void LocalModelLoadHistory::recordFailure(const std::string& modelId, const std::string& build,
                                          int window) {
    addFailure(modelId, build, window);
    clearAttempt();
}

void LocalModelLoadHistory::addFailure(const std::string& modelId, const std::string& build,
                                       int window) {
    auto failures = readFailures();
    BuildFailures entry{build, {}};
    if (const auto it = failures.find(modelId); it != failures.end() && it->second.build == build) {
        entry.windows = it->second.windows;  // a new build forgets the old windows
    }
    // A window that fails again gets a new time, which restarts its 30 days.
    entry.windows[window] = clock_();
    failures[modelId] = std::move(entry);
    writeFailures(failures);
}

// Unreadable text counts as no history. Below that level damage is contained: a malformed model
// entry or window is skipped and its neighbours are kept.
LocalModelLoadHistory::Failures LocalModelLoadHistory::readFailures() const {
    Failures failures;
    const auto text = prefs_->getString(kWindowFailuresKey);
    if (!text) {
        return failures;
    }
    const auto json = kestrova::readJsonOrDiscarded<nlohmann::json>(*text);
    if (!json.is_object()) {
        return {};
    }
    for (const auto& [model, value] : json.items()) {
        if (!value.is_object() || !value.contains("build") || !value["build"].is_string() ||
            !value.contains("windows") || !value["windows"].is_object()) {
            continue;
        }
        BuildFailures entry{value["build"].get<std::string>(), {}};
        for (const auto& [key, at] : value["windows"].items()) {
            char* end = nullptr;
            const long window = std::strtol(key.c_str(), &end, 10);
            // strtol leaves end at the first character it could not use, so "32768" passes and
            // "32k" is skipped. An empty key needs its own test because end then already points at
            // the terminator.
            if (key.empty() || *end != '\0' || !at.is_string()) {
                continue;
            }
            if (const auto time = parseLocalIsoTime(at.get<std::string>())) {
                entry.windows[static_cast<int>(window)] = *time;
            }
        }
        failures[model] = std::move(entry);
    }
    return failures;
}

void LocalModelLoadHistory::writeFailures(const Failures& failures) {
    if (failures.empty()) {
        prefs_->remove(kWindowFailuresKey);
        return;
    }
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [model, entry] : failures) {
        nlohmann::ordered_json windows = nlohmann::ordered_json::object();
        for (const auto& [window, at] : entry.windows) {
            windows[std::to_string(window)] = localIsoTime(at);
        }
        json[model] = {{"build", entry.build}, {"windows", windows}};
    }
    prefs_->setString(kWindowFailuresKey, json.dump());
}

// Takes model ids with their current build keys and returns only models that have a failure for
// that build. A failure exactly 30 days old no longer counts. Expired ones are filtered out here
// but stay in the store.
std::map<std::string, std::set<int>> LocalModelLoadHistory::failedWindows(
    const std::map<std::string, std::string>& builds) {
    recoverStaleAttempt();
    const auto failures = readFailures();
    const std::int64_t now = clock_();
    std::map<std::string, std::set<int>> result;
    for (const auto& [model, build] : builds) {
        const auto it = failures.find(model);
        if (it == failures.end() || it->second.build != build) {
            continue;
        }
        std::set<int> recent;
        for (const auto& [window, at] : it->second.windows) {
            if (now - at < kFailureLifetimeMicros) {
                recent.insert(window);
            }
        }
        if (!recent.empty()) {
            result[model] = std::move(recent);
        }
    }
    return result;
}

std::set<int> LocalModelLoadHistory::failedWindowsFor(const std::string& modelId,
                                                      const std::string& build) {
    auto all = failedWindows({{modelId, build}});
    return all.contains(modelId) ? all[modelId] : std::set<int>{};
}

// Recovery runs first so that a leftover attempt of this model is erased with the rest, instead of
// coming back as a failure at the next call.
void LocalModelLoadHistory::reset(const std::string& modelId) {
    recoverStaleAttempt();
    auto failures = readFailures();
    failures.erase(modelId);
    writeFailures(failures);
}

}  // namespace kestrova::ai
