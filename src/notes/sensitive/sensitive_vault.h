// SensitiveVault: the one app-wide switch that shows or hides sensitive notes. It starts hidden
// at every launch, opens only through unlock (a PIN check when one is set), and hides itself
// again once the app has been away for five minutes, also when the process was suspended and the
// timer never fired. The PIN store and its prompt live elsewhere; the vault sees them through
// SensitivePinGate.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <variant>

#include "core/async/task.h"
#include "core/async/timer.h"
#include "core/prefs/preferences_store.h"
#include "core/time/date_time.h"
#include "notes/sensitive/sensitive_access.h"

namespace kestrova::sensitive {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

struct SensitiveVaultState {
    bool shown = false;
    std::optional<DateTime> shownAt;
    friend bool operator==(const SensitiveVaultState&, const SensitiveVaultState&) = default;
};

struct SensitiveVaultConfig {
    std::chrono::milliseconds autoHideAfter = std::chrono::seconds(300);
    std::set<AppLifecycleState> awayStates = {AppLifecycleState::inactive,
                                              AppLifecycleState::hidden, AppLifecycleState::paused};
    std::set<AppLifecycleState> coverStates = {AppLifecycleState::hidden,
                                               AppLifecycleState::paused};
    std::function<DateTime()> clock = [] { return DateTime::now(); };
};

// What the PIN store answers.
struct PinAccepted {};
struct PinNotSet {};
struct PinRejected {
    int remaining = 0;
};
struct PinLockedOut {
    DateTime until;
};
using PinCheckResult = std::variant<PinAccepted, PinNotSet, PinRejected, PinLockedOut>;

class SensitivePinGate {
  public:
    virtual ~SensitivePinGate() = default;
    virtual Task<bool> isPinSet() = 0;
    virtual Task<PinCheckResult> check(std::string pin) = 0;
};

struct SensitiveUnlocked {};
struct SensitivePinRequired {};
struct SensitiveWrongPin {
    int remaining = 0;
};
struct SensitiveLockedOut {
    DateTime until;
};
using SensitiveUnlockResult =
    std::variant<SensitiveUnlocked, SensitivePinRequired, SensitiveWrongPin, SensitiveLockedOut>;

class SensitiveVault {
  public:
    using Listener = std::function<void(const SensitiveVaultState&)>;

    explicit SensitiveVault(SensitiveVaultConfig config = {}, SensitivePinGate* pins = nullptr);
    ~SensitiveVault();
    SensitiveVault(const SensitiveVault&) = delete;
    SensitiveVault& operator=(const SensitiveVault&) = delete;

    const SensitiveVaultState& state() const noexcept { return state_; }
    SensitiveAccess access() const {
        return state_.shown ? SensitiveAccess::shown() : SensitiveAccess::hidden();
    }
    // True while the privacy cover must blank the window.
    bool coverShown() const { return state_.shown && config_.coverStates.contains(reported_); }

    // Called on every state change; the listener must outlive the vault or be replaced.
    void setListener(Listener listener) { listener_ = std::move(listener); }

    void onLifecycleChanged(AppLifecycleState state);
    void hide();
    // Unlocks: without a PIN set at once, else only with the PIN the gate accepts. The vault
    // must outlive the task.
    Task<SensitiveUnlockResult> unlock(std::optional<std::string> pin = std::nullopt);
    // Cancels the away timer; an unlock still running afterwards reveals nothing.
    void dispose();
    bool isDisposed() const noexcept { return disposed_; }

  private:
    void reveal();
    void setState(SensitiveVaultState next);

    SensitiveVaultConfig config_;
    SensitivePinGate* pins_;
    SensitiveVaultState state_;
    AppLifecycleState reported_ = AppLifecycleState::resumed;
    std::optional<DateTime> awaySince_;
    Timer awayTimer_;
    Listener listener_;
    bool disposed_ = false;
};

// The preference older versions kept the shown state in. Removed at start so that sensitive
// notes are hidden at every launch; a failure is ignored (the key is only ever read as absent).
inline constexpr const char* kRetiredShowSensitivePreference = "show_sensitive_content_v1";
void removeRetiredSensitivePreference(
    const std::function<std::shared_ptr<PreferencesStore>()>& open);

}  // namespace kestrova::sensitive
