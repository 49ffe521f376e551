/*
 * Runs the prompts that unlock with, set, change, check and reset a PIN, each ending by handing a
 * result to its close callback. Three of them share a base: the field reports six digits, the base
 * drops them while busy or locked out, and the sheet starts a coroutine that asks the store or
 * vault, then shows a message, counts down a lock-out or closes. The reset prompt stands apart,
 * with a password entry and its own busy flag. Since a sheet can go away while a call is pending,
 * each coroutine holds a weak reference to alive_ and tests it before touching the sheet
 * afterwards.
 */
#include "features/sensitive/widgets/pin_sheets.h"

#include <glibmm/main.h>

#include "core/async/task.h"
#include "core/log/debug_log.h"
#include "features/sensitive/logic/pin_rules.h"
#include "features/sensitive/providers/sensitive_pin_providers.h"
#include "features/sensitive/widgets/sensitive_style.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::sensitive {

// Builds the common column of header, field, message and buttons. The header starts with empty
// texts and the button row without buttons; the derived sheets fill in both.
PinPromptBase::PinPromptBase(ProviderContainer& container, SensitiveModalClose close,
                             const std::string& iconName, SensitiveModalTone tone)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      container_(container),
      close_(std::move(close)),
      header_(iconName, "", "", tone),
      field_([this](const std::string& pin) {
          // The field delivers a PIN from an idle callback, so the state may have changed since
          // the sixth digit; a PIN that arrives while busy or locked is dropped.
          if (!busy_ && !locked()) {
              completed(pin);
          }
      }) {
    set_border_width(24);
    pack_start(header_, Gtk::PACK_SHRINK);
    pack_start(field_, Gtk::PACK_SHRINK);
    pack_start(message_, Gtk::PACK_SHRINK);
    pack_start(buttons_, Gtk::PACK_SHRINK);
}

PinPromptBase::~PinPromptBase() {
    // The timer's lambda holds a bare this, so it must not outlive the sheet.
    tick_.disconnect();
}

// Uses the store's clock, the same one the lock-out message is worked out from. The end itself no
// longer counts as locked, and no stored end means not locked.
bool PinPromptBase::locked() const {
    return lockedUntil_ && container_.read(sensitivePinStoreProvider)->now().epochMicros <
                               lockedUntil_->epochMicros;
}

std::shared_ptr<SensitivePinStore> PinPromptBase::store() {
    return container_.read(sensitivePinStoreProvider);
}

// Keeps the sheet's own message even while a lock-out covers it; refresh() decides which of the
// two is seen.
void PinPromptBase::setMessage(std::optional<std::string> text) {
    ownMessage_ = std::move(text);
    refresh();
}

void PinPromptBase::setBusy(bool busy) {
    busy_ = busy;
    refresh();
}

// Derives the field's state and the visible message from busy_, lockedUntil_ and ownMessage_, so
// whatever changes one of them calls this afterwards. A lock-out message wins over the sheet's
// own.
void PinPromptBase::refresh() {
    const bool isLocked = locked();
    field_.setEnabled(!busy_ && !isLocked);
    message_.setText(isLocked ? std::optional(lockoutMessage(*lockedUntil_, store()->now()))
                              : ownMessage_);
}

// Shows a lock-out until the given end and reopens the field afterwards. An end that has already
// passed does no harm: the field stays open and the first tick clears the stored value.
void PinPromptBase::startCountdown(DateTime end) {
    lockedUntil_ = end;
    // A new lock-out replaces the running countdown, so there is one timer at most.
    tick_.disconnect();
    // Shows the message at once instead of after the first second.
    refresh();
    tick_ = Glib::signal_timeout().connect_seconds(
        [this] {
            // While locked, each tick rewrites the remaining time. The field reopens on the first
            // tick at or after the end, so up to about a second late: with the end 0.4 s after one
            // tick, the next comes 0.6 s past it.
            if (locked()) {
                refresh();
                return true;
            }
            lockedUntil_.reset();
            refresh();  // enables the field, which takes the focus
            return false;
        },
        1);
}

// ---------------------------------------------------------------------------------------------

UnlockSheet::UnlockSheet(ProviderContainer& container, SensitiveModalClose close)
    : PinPromptBase(container, std::move(close), "view-reveal-symbolic",
                    SensitiveModalTone::private_) {
    set_name("sensitive-unlock-sheet");
    header().set("Show sensitive notes", "Enter your PIN.");
    forgot_.set_name("sensitive-forgot-pin");
    forgot_.set_relief(Gtk::RELIEF_NONE);
    cancel_.set_relief(Gtk::RELIEF_NONE);
    buttons_.pack_start(forgot_, Gtk::PACK_SHRINK);
    buttons_.pack_end(cancel_, Gtk::PACK_SHRINK);
    // Closes with an UnlockOutcome for a forgotten PIN, whereas cancelling below hands over an
    // empty value, so the receiver can tell the two apart.
    forgot_.signal_clicked().connect([this] { close_(UnlockOutcome::forgot); });
    cancel_.signal_clicked().connect([this] { close_(std::any{}); });
    // A lock-out earned elsewhere shows before any digit is typed.
    spawn(
        [](UnlockSheet* self, std::weak_ptr<char> alive,
           std::shared_ptr<SensitivePinStore> store) -> Task<void> {
            // The sheet, the weak reference and the store are parameters, not captures: parameters
            // are copied into the coroutine's frame, while captures would vanish with the
            // temporary lambda at the first suspension.
            try {
                auto reading = store->lockedUntil();
                const auto end = co_await std::move(reading);
                // No end means no lock-out. The sheet may have been closed during the read, so
                // self is used only while alive_ still exists.
                if (end && !alive.expired()) {
                    self->startCountdown(*end);
                }
            } catch (const std::exception& e) {
                // A failed read is only logged; the prompt stays usable, and unlocking can still
                // report a lock-out itself.
                debugLog(std::string("Reading the PIN lock-out failed: ") + e.what());
            }
        }(this, alive_, store()),
        "sensitive unlock lock-out");
}

// Tries the PIN on the vault. Busy is set before the coroutine starts, which disables the field
// and makes the base drop further PINs until the answer is in.
void UnlockSheet::completed(const std::string& pin) {
    setBusy(true);
    spawn(
        [](UnlockSheet* self, std::weak_ptr<char> alive, ProviderContainer* container,
           std::string pin) -> Task<void> {
            // Filled only if unlocking returns; after an exception it stays empty and must not be
            // dereferenced, which the failed branch below sees to.
            std::optional<SensitiveUnlockResult> result;
            bool failed = false;
            try {
                auto unlocking = container->notifier(sensitiveVaultProvider)->unlock(pin);
                result = co_await std::move(unlocking);
            } catch (const std::exception& e) {
                debugLog(std::string("Unlocking sensitive notes failed: ") + e.what());
                failed = true;
            }
            // Up to here only the coroutine's own values were touched after the wait; from here on
            // self is needed.
            if (alive.expired()) {
                co_return;
            }
            // Comes before the clear() calls, because clear() gives the focus back only to an
            // enabled field.
            self->setBusy(false);
            if (failed) {
                self->setMessage(kPinStoreFailure);
                self->field().clear(true);
                co_return;
            }
            if (std::holds_alternative<SensitiveUnlocked>(*result)) {
                // Closing can end the sheet's life, so nothing uses self after it.
                self->close_(UnlockOutcome::shown);
            } else if (const auto* wrong = std::get_if<SensitiveWrongPin>(&*result)) {
                self->setMessage(wrongPinMessage(wrong->remaining));
                self->field().clear(true);
            } else if (const auto* out = std::get_if<SensitiveLockedOut>(&*result)) {
                // Removes an earlier wrong-PIN message, which refresh() would otherwise bring back
                // when the lock-out ends.
                self->setMessage(std::nullopt);
                self->field().clear(true);
                self->startCountdown(out->until);
            }
        }(this, alive_, &container_, pin),
        "sensitive unlock");
}

// ---------------------------------------------------------------------------------------------

PinSetupSheet::PinSetupSheet(ProviderContainer& container, SensitiveModalClose close, bool changing,
                             bool afterReset)
    : PinPromptBase(container, std::move(close), "input-dialpad-symbolic",
                    SensitiveModalTone::calm),
      changing_(changing),
      afterReset_(afterReset),
      step_(changing ? PinSetupStep::current : PinSetupStep::choose) {
    // A change starts by asking for the current PIN, a first set-up or one after a reset directly
    // with the new one. Cancelling closes with an empty value, success with the new PIN as a
    // string.
    set_name("sensitive-pin-setup-sheet");
    cancel_.set_relief(Gtk::RELIEF_NONE);
    buttons_.pack_end(cancel_, Gtk::PACK_SHRINK);
    cancel_.signal_clicked().connect([this] { close_(std::any{}); });
    showStep();
}

// Sets only the header's texts for step_. Message and field are left to the caller, because a
// mismatch needs a message and a shake where an ordinary step needs neither.
void PinSetupSheet::showStep() {
    const std::string title = changing_ ? "Change PIN" : "Set up a PIN";
    switch (step_) {
        case PinSetupStep::current:
            header().set("Change PIN", "Enter your current PIN.");
            break;
        case PinSetupStep::choose:
            header().set(title, afterReset_
                                    ? "Your old PIN is gone. Choose a new 6-digit PIN."
                                    : "Choose a 6-digit PIN. It is asked every time sensitive "
                                      "notes are shown, and it stays on this device.");
            break;
        case PinSetupStep::confirm:
            header().set(title, "Enter the same PIN again.");
            break;
    }
}

void PinSetupSheet::completed(const std::string& pin) {
    if (step_ == PinSetupStep::choose) {
        // The first entry is just remembered; the store hears of the new PIN only once it has been
        // typed twice alike.
        chosen_ = pin;
        step_ = PinSetupStep::confirm;
        showStep();
        setMessage(std::nullopt);
        field().clear(false);
        return;
    }
    // With 123456 chosen and 123465 typed now, both are dropped and the choice starts over, since
    // it is unknown which of them was the slip.
    if (step_ == PinSetupStep::confirm && pin != chosen_) {
        setMessage("The PINs didn't match. Choose one again.");
        chosen_.reset();
        step_ = PinSetupStep::choose;
        showStep();
        field().clear(true);
        return;
    }
    // Two cases get this far: the current PIN to be checked, or a new PIN that matched its first
    // entry.
    setBusy(true);
    spawn(
        [](PinSetupSheet* self, std::weak_ptr<char> alive, std::shared_ptr<SensitivePinStore> store,
           std::string pin) -> Task<void> {
            // Read before the wait, so that the answer is judged by the step that asked. Busy
            // keeps completed() from moving step_ meanwhile.
            const bool confirming = self->step_ == PinSetupStep::confirm;
            std::optional<PinCheck> result;
            try {
                if (confirming) {
                    // In a change, current_ holds the PIN that passed the first step and goes to
                    // the store along with the new one.
                    auto setting = store->setPin(pin, self->current_);
                    result = co_await std::move(setting);
                } else {
                    auto checking = store->check(pin);
                    result = co_await std::move(checking);
                }
            } catch (const std::exception& e) {
                debugLog(std::string("The PIN set-up failed: ") + e.what());
            }
            if (alive.expired()) {
                co_return;
            }
            self->setBusy(false);
            // Empty only when the store threw, which was logged above; the step stays as it was,
            // so the user can type the PIN again.
            if (!result) {
                self->setMessage(kPinStoreFailure);
                self->field().clear(true);
                co_return;
            }
            // In the current step a store without a PIN counts as a pass, as there is nothing to
            // compare with and a new one can be chosen. When storing a new PIN, only a real
            // acceptance counts.
            const bool accepted = std::holds_alternative<PinAccepted>(*result) ||
                                  (!confirming && std::holds_alternative<PinNotSet>(*result));
            if (accepted && confirming) {
                self->close_(pin);
            } else if (accepted) {
                // Kept for setPin(), which runs two steps later.
                self->current_ = pin;
                self->step_ = PinSetupStep::choose;
                self->showStep();
                self->setMessage(std::nullopt);
                // Empties the field without the shake, because moving on is not a miss.
                self->field().clear(false);
            } else if (const auto* wrong = std::get_if<PinRejected>(&*result);
                       wrong && !confirming) {
                self->setMessage(wrongPinMessage(wrong->remaining));
                self->field().clear(true);
            } else if (const auto* out = std::get_if<PinLockedOut>(&*result)) {
                self->field().clear(true);
                // Follows clear(), since the countdown disables the field. Both the check and the
                // storing of a new PIN can lead here.
                self->startCountdown(out->until);
            }
        }(this, alive_, store(), pin),
        "sensitive pin set-up");
}

// ---------------------------------------------------------------------------------------------

PinCheckSheet::PinCheckSheet(ProviderContainer& container, SensitiveModalClose close,
                             const std::string& title, const std::string& message,
                             PinCheckRun check)
    : PinPromptBase(container, std::move(close), "input-dialpad-symbolic",
                    SensitiveModalTone::calm),
      check_(std::move(check)) {
    set_name("sensitive-pin-check-sheet");
    header().set(title, message);
    cancel_.set_relief(Gtk::RELIEF_NONE);
    buttons_.pack_end(cancel_, Gtk::PACK_SHRINK);
    // Closing with false means that no PIN was accepted; a wrong PIN keeps the sheet open instead.
    cancel_.signal_clicked().connect([this] { close_(false); });
}

// Runs the check the caller supplied, so this sheet decides nothing about PINs itself but turns
// the answer into a message, a countdown or a close with true.
void PinCheckSheet::completed(const std::string& pin) {
    setBusy(true);
    spawn(
        [](PinCheckSheet* self, std::weak_ptr<char> alive, std::shared_ptr<SensitivePinStore> store,
           PinCheckRun check, std::string pin) -> Task<void> {
            std::optional<PinCheck> result;
            try {
                // Uses the coroutine's own copy of the check, which stays valid even if the sheet
                // and its check_ are gone.
                auto checking = check(store, pin);
                result = co_await std::move(checking);
            } catch (const std::exception& e) {
                debugLog(std::string("The PIN check failed: ") + e.what());
            }
            if (alive.expired()) {
                co_return;
            }
            self->setBusy(false);
            if (!result) {
                self->setMessage(kPinStoreFailure);
                // A store failure leaves the sheet open for another try and is not passed on as a
                // refusal.
                self->field().clear(true);
            } else if (std::holds_alternative<PinAccepted>(*result) ||
                       std::holds_alternative<PinNotSet>(*result)) {
                // Without a PIN in the store there is nothing to refuse, so that case passes like
                // an accepted one.
                self->close_(true);
            } else if (const auto* wrong = std::get_if<PinRejected>(&*result)) {
                self->setMessage(wrongPinMessage(wrong->remaining));
                self->field().clear(true);
            } else if (const auto* out = std::get_if<PinLockedOut>(&*result)) {
                self->field().clear(true);
                self->startCountdown(out->until);
            }
        }(this, alive_, store(), check_, pin),
        "sensitive pin check");
}

// ---------------------------------------------------------------------------------------------

ForgotPinSheet::ForgotPinSheet(ProviderContainer& container, SensitiveModalClose close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      container_(container),
      close_(std::move(close)),
      header_("dialog-password-symbolic", "Reset your PIN",
              "Enter your encryption password, the one that protects your notes in sync. Your "
              "PIN is removed and you choose a new one.",
              SensitiveModalTone::calm) {
    set_name("sensitive-forgot-pin-sheet");
    set_border_width(24);
    password_.set_name("forgot-pin-password");
    password_.set_placeholder_text("Encryption password");
    password_.get_accessible()->set_name("Encryption password");
    password_.set_visibility(false);
    password_.set_invisible_char(U'\u2022');
    password_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
    password_.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK);
    password_.set_icon_from_icon_name("view-reveal-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    password_.set_icon_tooltip_text("Show password", Gtk::ENTRY_ICON_SECONDARY);
    password_.signal_icon_press().connect([this](Gtk::EntryIconPosition, const GdkEventButton*) {
        // The state to switch to. Icon and tooltip name what the next press will do: a revealed
        // password shows the conceal icon and "Hide password".
        const bool reveal = !password_.get_visibility();
        password_.set_visibility(reveal);
        password_.set_icon_from_icon_name(reveal ? "view-conceal-symbolic" : "view-reveal-symbolic",
                                          Gtk::ENTRY_ICON_SECONDARY);
        password_.set_icon_tooltip_text(reveal ? "Hide password" : "Show password",
                                        Gtk::ENTRY_ICON_SECONDARY);
    });
    password_.signal_activate().connect([this] { submit(); });
    error_.get_style_context()->add_class("sensitive-alert");
    error_.set_xalign(0);
    error_.set_line_wrap(true);
    // Keeps a show_all() on a parent from revealing the empty alert; submit() shows it once there
    // is a text. The OK button is held back in the same way.
    error_.set_no_show_all(true);
    cancel_.set_relief(Gtk::RELIEF_NONE);
    reset_.set_name("forgot-pin-reset");
    reset_.get_style_context()->add_class("suggested-action");
    ok_.set_no_show_all(true);
    // Packed from the end, so Reset stands outermost with Cancel before it; the hidden OK takes no
    // room until the other two go.
    buttons_.pack_end(reset_, Gtk::PACK_SHRINK);
    buttons_.pack_end(ok_, Gtk::PACK_SHRINK);
    buttons_.pack_end(cancel_, Gtk::PACK_SHRINK);
    // Cancel and OK both report false; true is reserved for a reset that succeeded.
    cancel_.signal_clicked().connect([this] { close_(false); });
    ok_.signal_clicked().connect([this] { close_(false); });
    reset_.signal_clicked().connect([this] { submit(); });
    pack_start(header_, Gtk::PACK_SHRINK);
    pack_start(password_, Gtk::PACK_SHRINK);
    pack_start(error_, Gtk::PACK_SHRINK);
    pack_start(buttons_, Gtk::PACK_SHRINK);
    signal_realize().connect([this] { password_.grab_focus(); });
}

// Sends the typed password to the store, which removes the PIN if it is right. Enter in the entry
// and the Reset button both lead here, so the conditions are tested here: disabling the button
// alone would not stop Enter.
void ForgotPinSheet::submit() {
    if (busy_ || noPassword_ || password_.get_text().empty()) {
        return;
    }
    busy_ = true;
    reset_.set_sensitive(false);
    spawn(
        [](ForgotPinSheet* self, std::weak_ptr<char> alive,
           std::shared_ptr<SensitivePinStore> store, std::string password) -> Task<void> {
            // Stays empty if the store throws, which sets a failure apart from a wrong password
            // below.
            std::optional<PinResetResult> result;
            try {
                auto resetting = store->resetWithPassword(password);
                result = co_await std::move(resetting);
            } catch (const std::exception& e) {
                debugLog(std::string("Resetting the PIN failed: ") + e.what());
            }
            if (alive.expired()) {
                co_return;
            }
            self->busy_ = false;
            // Enabled again before the result is looked at, so a failure or a wrong password can
            // be followed by another try. The typed text is kept for correction.
            self->reset_.set_sensitive(true);
            if (!result) {
                self->error_.set_text(kPinStoreFailure);
                self->error_.show();
            } else if (*result == PinResetResult::reset) {
                self->close_(true);
            } else if (*result == PinResetResult::wrongPassword) {
                self->error_.set_text("That isn't the encryption password on this device.");
                self->error_.show();
            } else {
                // The remaining result means that there is no password here to compare with, so
                // trying again would not help and the sheet changes its view.
                self->showNoPasswordView();
            }
        }(this, alive_, container_.read(sensitivePinStoreProvider), password_.get_text()),
        "sensitive pin reset");
}

// Turns the sheet into a notice with OK as its one button. There is no way back from it:
// noPassword_ is not cleared again, and submit() then refuses to run.
void ForgotPinSheet::showNoPasswordView() {
    noPassword_ = true;
    header_.set("Your encryption password isn't here",
                "This device no longer holds your encryption password, so there is nothing to "
                "check it against. Sync once and enter it when asked, then come back to reset "
                "your PIN.");
    password_.hide();
    error_.hide();
    cancel_.hide();
    reset_.hide();
    ok_.show();
    // Comes last, so that the modal is fitted to the longer text and the widgets that are left.
    refitSensitiveModal(*this);
}

}  // namespace kestrova::sensitive
