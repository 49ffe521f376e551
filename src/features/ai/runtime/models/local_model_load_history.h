// Remembers which context windows failed to load a model on this device: every load is written
// down as an attempt before it starts, an attempt a crash left behind becomes a failure at the
// next use, and failures count for 30 days and for one build of the model file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/prefs/preferences_store.h"
#include "features/ai/runtime/models/local_chat_model.h"

namespace kestrova::ai {

inline constexpr const char* kWindowAttemptKey = "local_model_window_attempt.v1";
inline constexpr const char* kWindowFailuresKey = "local_model_window_failures.v1";

// The model's digest (or its address when it has none), "@" and the runtime release.
std::string modelBuildKey(const LocalChatModel& model);

// ISO 8601 text of a local time given in epoch microseconds, and back (none when malformed).
std::string localIsoTime(std::int64_t epochMicros);
std::optional<std::int64_t> parseLocalIsoTime(const std::string& text);

class LocalModelLoadHistory {
  public:
    using Clock = std::function<std::int64_t()>;  // now, in epoch microseconds

    LocalModelLoadHistory(std::shared_ptr<PreferencesStore> prefs, Clock clock);

    void recordAttempt(const std::string& modelId, const std::string& build, int window);
    void clearAttempt();
    void recordFailure(const std::string& modelId, const std::string& build, int window);
    std::map<std::string, std::set<int>> failedWindows(
        const std::map<std::string, std::string>& builds);
    std::set<int> failedWindowsFor(const std::string& modelId, const std::string& build);
    void reset(const std::string& modelId);

  private:
    struct BuildFailures {
        std::string build;
        std::map<int, std::int64_t> windows;  // window → failure time
    };
    using Failures = std::map<std::string, BuildFailures>;

    void recoverStaleAttempt();
    void addFailure(const std::string& modelId, const std::string& build, int window);
    Failures readFailures() const;
    void writeFailures(const Failures& failures);

    std::shared_ptr<PreferencesStore> prefs_;
    Clock clock_;
    bool attemptInFlight_ = false;
};

}  // namespace kestrova::ai
