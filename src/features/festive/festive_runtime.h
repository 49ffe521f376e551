// The festive layer's running state: it reads the user's fun and companion preferences, keeps the
// friendship holder, derives `Festive` for the current day and publishes it, refreshes it after
// each local midnight, and bridges the friendship with its synced row (push every change, pull
// on every change of the table).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/stream.h"
#include "core/async/timer_source.h"
#include "features/festive/companion_friendship.h"
#include "features/festive/festive_midnight.h"
#include "features/festive/festive_state.h"

namespace kestrova {
class PreferencesStore;
}

namespace kestrova::festive {

class CompanionFriendshipStore;

inline constexpr std::string_view kFunKey = "user_preferences_fun_v1";
inline constexpr std::string_view kBatColorKey = "user_preferences_bat_color_v1";
inline constexpr std::string_view kShowCatKey = "user_preferences_show_cat_v1";
inline constexpr std::string_view kCatColorKey = "user_preferences_cat_color_v1";
inline constexpr std::string_view kCatSkinKey = "user_preferences_cat_skin_v1";

FestivePreferences readFestivePreferences(const PreferencesStore& prefs);

struct FestiveRuntimeDeps {
    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<TimerSource> timers;
    FestiveClock clock;
    CompanionFriendshipController::Sources friendshipSources;
    std::function<void(const Festive&)> publish;
    // Failures of the friendship bridge go here (debug output).
    std::function<void(const std::string&)> debugLog;
};

class FestiveRuntime {
  public:
    explicit FestiveRuntime(FestiveRuntimeDeps deps);
    ~FestiveRuntime();
    FestiveRuntime(const FestiveRuntime&) = delete;
    FestiveRuntime& operator=(const FestiveRuntime&) = delete;

    const Festive& festive() const { return festive_; }
    FestiveDateTime now() const { return now_; }
    CompanionFriendshipController& friendship() { return *friendship_; }

    // Read the preferences again (the settings changed one).
    void preferencesChanged();
    // After an account change: the previous account's friendship keys go before the reload.
    void accountChanged();
    // Starts the two-way bridge with the synced row (once; later calls do nothing).
    void startSync(std::shared_ptr<CompanionFriendshipStore> store, Stream<int> tableChanges);

  private:
    void rederive();
    void push();
    void pull();

    FestiveRuntimeDeps deps_;
    std::unique_ptr<CompanionFriendshipController> friendship_;
    std::optional<FestivePreferences> prefs_;
    FestiveDateTime now_;
    Festive festive_ = disabledFestive();
    std::unique_ptr<FestiveMidnightRefresh> midnight_;
    std::shared_ptr<CompanionFriendshipStore> store_;
    std::optional<StreamSubscription> watch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::festive
