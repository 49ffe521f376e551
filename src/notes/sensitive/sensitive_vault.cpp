/*
 * Holds the shown state and moves it through two paths: unlock leads to reveal, while the away
 * timer or a late return leads to hide. Both go through setState, which tells the listener;
 * onLifecycleChanged also calls the listener when only the cover changes.
 */
#include "notes/sensitive/sensitive_vault.h"

#include <utility>

namespace kestrova::sensitive {

SensitiveVault::SensitiveVault(SensitiveVaultConfig config, SensitivePinGate* pins)
    : config_(std::move(config)), pins_(pins) {}

SensitiveVault::~SensitiveVault() {
    // The timer callback holds a raw pointer to this vault, so it must not outlive it.
    awayTimer_.cancel();
}

void SensitiveVault::setState(SensitiveVaultState next) {
    if (next == state_) {
        return;
    }
    // Stored before the call, so a listener that asks the vault for its state already sees the new
    // one.
    state_ = std::move(next);
    if (listener_) {
        listener_(state_);
    }
}

void SensitiveVault::onLifecycleChanged(AppLifecycleState state) {
    const bool coverBefore = coverShown();
    reported_ = state;
    if (state == AppLifecycleState::resumed) {
        const std::optional<DateTime> since = std::exchange(awaySince_, std::nullopt);
        awayTimer_.cancel();
        // With the default 300 seconds, a return after 299 seconds keeps the notes shown and one
        // after exactly 300 hides them.
        if (state_.shown && since &&
            config_.clock() - *since >=
                std::chrono::duration_cast<Duration>(config_.autoHideAfter)) {
            // The timer may never have fired while the process was suspended.
            hide();
            // hide has already told the listener, with reported_ set to resumed; going on could
            // notify it a second time for the cover.
            return;
        }
    } else if (config_.awayStates.contains(state) && !awaySince_) {
        // The first moment of absence counts; inactive followed by hidden keeps it.
        awaySince_ = config_.clock();
        if (state_.shown) {
            awayTimer_ = Timer::oneShot(config_.autoHideAfter, [this] { hide(); });
        }
    }
    // Going from inactive to hidden while notes are shown raises the cover under the default
    // config, yet state_ stays equal, so setState would report nothing.
    if (coverBefore != coverShown() && listener_) {
        listener_(state_);
    }
}

void SensitiveVault::hide() {
    awayTimer_.cancel();
    awaySince_.reset();
    if (state_.shown) {
        setState({});
    }
}

void SensitiveVault::dispose() {
    disposed_ = true;
    awayTimer_.cancel();
    awaySince_.reset();
}

void SensitiveVault::reveal() {
    // A second unlock while shown keeps the first shownAt.
    if (!disposed_ && !state_.shown) {
        setState({true, config_.clock()});
    }
}

Task<SensitiveUnlockResult> SensitiveVault::unlock(std::optional<std::string> pin) {
    const bool pinSet = pins_ != nullptr && co_await pins_->isPinSet();
    if (!pinSet) {
        reveal();
        co_return SensitiveUnlocked{};
    }
    if (!pin) {
        co_return SensitivePinRequired{};
    }
    auto checking = pins_->check(std::move(*pin));
    const PinCheckResult result = co_await std::move(checking);
    // PinNotSet can still arrive here if the PIN is removed between the two awaits; it counts as
    // having no PIN.
    if (std::holds_alternative<PinAccepted>(result) || std::holds_alternative<PinNotSet>(result)) {
        reveal();
        co_return SensitiveUnlocked{};
    }
    if (const auto* locked = std::get_if<PinLockedOut>(&result)) {
        co_return SensitiveLockedOut{locked->until};
    }
    // Only PinRejected is left at this point; a new alternative in PinCheckResult would make
    // std::get throw unless it is handled above.
    co_return SensitiveWrongPin{std::get<PinRejected>(result).remaining};
}

void removeRetiredSensitivePreference(
    const std::function<std::shared_ptr<PreferencesStore>()>& open) {
    try {
        if (const auto store = open ? open() : nullptr;
            store && store->containsKey(kRetiredShowSensitivePreference)) {
            store->remove(kRetiredShowSensitivePreference);
        }
    } catch (...) {  // NOLINT(bugprone-empty-catch): the stale key is harmless, reads ignore it
    }
}

}  // namespace kestrova::sensitive
