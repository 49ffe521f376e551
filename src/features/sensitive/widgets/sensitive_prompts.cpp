/*
 * Walks the user through the sheets that show sensitive notes or set, change, remove and reset the
 * PIN, as coroutines that wait for one sheet after another. A sheet closed without an answer gives
 * an empty optional, which ends the flow as false or none. Flows that need the view again after a
 * wait take a MountedCheck before the first wait and ask it afterwards, since the widget may be
 * gone by then. Flows that can alter the stored PIN invalidate sensitivePinSetProvider once their
 * sheet is done, so that its listeners read the state again.
 */
#include "features/sensitive/widgets/sensitive_prompts.h"

#include "features/sensitive/providers/sensitive_pin_providers.h"
#include "features/sensitive/widgets/master_password_sheet.h"
#include "features/sensitive/widgets/pin_sheets.h"
#include "features/sensitive/widgets/sensitive_modal.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::sensitive {

namespace {

Task<std::optional<std::string>> presentSetup(ProviderContainer* container, Gtk::Widget* context,
                                              bool changing, bool afterReset) {
    auto presenting = showSensitiveModal<std::string>(*context, [container, changing, afterReset](
                                                                    SensitiveModalClose close) {
        return std::make_unique<PinSetupSheet>(*container, std::move(close), changing, afterReset);
    });
    co_return co_await std::move(presenting);
}

// The title, message and check are copied into the builder, so the sheet does not depend on this
// coroutine's own copies.
Task<bool> presentCheck(ProviderContainer* container, Gtk::Widget* context, std::string title,
                        std::string message, PinCheckRun check) {
    auto presenting = showSensitiveModal<bool>(*context, [container, title, message,
                                                          check](SensitiveModalClose close) {
        return std::make_unique<PinCheckSheet>(*container, std::move(close), title, message, check);
    });
    // A refused check and a closed sheet both come out as false; callers cannot tell them apart.
    co_return (co_await std::move(presenting)).value_or(false);
}

}  // namespace

Task<bool> requestSensitiveUnlock(ProviderContainer& container, Gtk::Widget& context) {
    const MountedCheck mounted(context);
    ProviderContainer* c = &container;
    // Tries without a PIN first. Only when the vault answers with something other than
    // SensitiveUnlocked does the sheet open.
    auto unlocking = c->notifier(sensitiveVaultProvider)->unlock();
    const SensitiveUnlockResult first = co_await std::move(unlocking);
    if (std::holds_alternative<SensitiveUnlocked>(first)) {
        co_return true;
    }
    // The view may have closed while the vault was answering, and the sheet below needs its
    // widget.
    if (!mounted.mounted()) {
        co_return false;
    }
    auto presenting =
        showSensitiveModal<UnlockOutcome>(*mounted.widget(), [c](SensitiveModalClose close) {
            return std::make_unique<UnlockSheet>(*c, std::move(close));
        });
    const std::optional<UnlockOutcome> outcome = co_await std::move(presenting);
    // An empty outcome equals neither value, so closing the sheet skips the reset and ends as
    // false.
    if (outcome == UnlockOutcome::forgot && mounted.mounted()) {
        auto resetting = resetForgottenPin(*c, *mounted.widget());
        // The reset goes on to choose a new PIN and unlock with it, so its result already says
        // whether the notes are shown.
        co_return co_await std::move(resetting);
    }
    co_return outcome == UnlockOutcome::shown;
}

Task<bool> ensureSensitiveShown(ProviderContainer& container, Gtk::Widget& context) {
    // Notes that are already shown need no prompt, and the caller goes on at once.
    if (!container.read(sensitiveAccessProvider).isHidden()) {
        co_return true;
    }
    auto requesting = requestSensitiveUnlock(container, context);
    co_return co_await std::move(requesting);
}

Task<bool> confirmSensitivePinIfSet(ProviderContainer& container, Gtk::Widget& context,
                                    std::string message) {
    const MountedCheck mounted(context);
    ProviderContainer* c = &container;
    auto store = c->read(sensitivePinStoreProvider);
    auto asking = store->isPinSet();
    // With no PIN set there is nothing to ask, so the guarded action is allowed.
    if (!co_await std::move(asking)) {
        co_return true;
    }
    if (!mounted.mounted()) {
        co_return false;
    }
    auto checking = presentCheck(c, mounted.widget(), "Enter your PIN", std::move(message),
                                 [](std::shared_ptr<SensitivePinStore> s, std::string pin) {
                                     return s->check(std::move(pin));
                                 });
    co_return co_await std::move(checking);
}

Task<bool> resetForgottenPin(ProviderContainer& container, Gtk::Widget& context) {
    const MountedCheck mounted(context);
    ProviderContainer* c = &container;
    auto presenting = showSensitiveModal<bool>(context, [c](SensitiveModalClose close) {
        return std::make_unique<ForgotPinSheet>(*c, std::move(close));
    });
    const bool reset = (co_await std::move(presenting)).value_or(false);
    // Done before the result is looked at, so the PIN state is read again even if the sheet was
    // closed or the view has gone.
    c->invalidate(sensitivePinSetProvider);
    if (!reset || !mounted.mounted()) {
        co_return false;
    }
    // Not a change, but a set-up after a reset: changing is false and afterReset is true.
    auto choosing = presentSetup(c, mounted.widget(), false, true);
    const std::optional<std::string> pin = co_await std::move(choosing);
    c->invalidate(sensitivePinSetProvider);
    // Stopping here returns false although the first sheet reported a reset; the notes are not
    // unlocked by this flow.
    if (!pin) {
        co_return false;
    }
    // Unlocks with the PIN just chosen, so the user does not have to type it again.
    auto unlocking = c->notifier(sensitiveVaultProvider)->unlock(*pin);
    co_return std::holds_alternative<SensitiveUnlocked>(co_await std::move(unlocking));
}

Task<bool> changeSensitivePin(ProviderContainer& container, Gtk::Widget& context) {
    ProviderContainer* c = &container;
    auto choosing = presentSetup(c, &context, true, false);
    const std::optional<std::string> pin = co_await std::move(choosing);
    c->invalidate(sensitivePinSetProvider);
    co_return pin.has_value();
}

Task<bool> removeSensitivePin(ProviderContainer& container, Gtk::Widget& context) {
    ProviderContainer* c = &container;
    auto checking = presentCheck(
        c, &context, "Remove PIN",
        "Enter your PIN. Without one, sensitive notes are shown with one click in Settings.",
        [](std::shared_ptr<SensitivePinStore> s, std::string pin) -> Task<PinCheck> {
            // Checking and clearing share one run: the store is cleared only after PinAccepted,
            // and any other result goes back to the sheet with the PIN left in place.
            auto asking = s->check(std::move(pin));
            const PinCheck result = co_await std::move(asking);
            if (std::holds_alternative<PinAccepted>(result)) {
                auto clearing = s->clear();
                co_await std::move(clearing);
            }
            co_return result;
        });
    const bool removed = co_await std::move(checking);
    c->invalidate(sensitivePinSetProvider);
    co_return removed;
}

Task<std::optional<std::string>> setUpSensitivePin(ProviderContainer& container,
                                                   Gtk::Widget& context) {
    const MountedCheck mounted(context);
    ProviderContainer* c = &container;
    auto ensuring = ensureMasterPasswordForPin(*c, context);
    // The order matters: the view is tested after the wait for the master password, not before it.
    if (!co_await std::move(ensuring) || !mounted.mounted()) {
        co_return std::nullopt;
    }
    auto choosing = presentSetup(c, mounted.widget(), false, false);
    std::optional<std::string> pin = co_await std::move(choosing);
    c->invalidate(sensitivePinSetProvider);
    co_return pin;
}

Task<bool> ensureMasterPasswordForPin(ProviderContainer& container, Gtk::Widget& context) {
    const MountedCheck mounted(context);
    const std::shared_ptr<SensitivePorts> ports = container.read(sensitivePortsProvider);
    // The host may leave this function empty; that counts as no known password, and the sheet
    // opens.
    if (ports->masterPassword.hasPassword) {
        auto asking = ports->masterPassword.hasPassword();
        if (co_await std::move(asking)) {
            co_return true;
        }
    }
    if (!mounted.mounted()) {
        co_return false;
    }
    auto presenting = showSensitiveModal<MasterPasswordResult>(
        *mounted.widget(), [ports](SensitiveModalClose close) {
            return std::make_unique<MasterPasswordSheet>(ports->masterPassword, std::move(close));
        });
    const std::optional<MasterPasswordResult> result = co_await std::move(presenting);
    if (!result) {
        co_return false;
    }
    // A sheet that has already stored the password sets this flag, and a second save is skipped.
    // Otherwise the save has to finish before the flow goes on to sync set-up or reports true.
    if (!result->stored) {
        auto saving = ports->masterPassword.savePassword(result->password);
        co_await std::move(saving);
    }
    if (result->mode == MasterPasswordMode::existing) {
        ports->masterPassword.raiseSyncSetup();
    }
    co_return true;
}

}  // namespace kestrova::sensitive
