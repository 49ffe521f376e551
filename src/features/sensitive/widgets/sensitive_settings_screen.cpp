/*
 * Builds the settings page for sensitive notes and keeps it in step with two providers: the access
 * level drives the switch and the eye icon, the PIN state drives the cards below. User actions go
 * the other way, through the prompt flows, and the page then follows what they achieved. Those
 * flows can outlast the page, so each holds a weak pointer to alive_ and tests it before touching
 * the page again. Setting the switch from code is bracketed by applying_, which keeps onSwitch
 * from taking it for a click.
 */
#include "features/sensitive/widgets/sensitive_settings_screen.h"

#include <gtkmm/button.h>

#include "core/log/debug_log.h"
#include "design/widgets/theme_runtime.h"
#include "features/sensitive/providers/sensitive_pin_providers.h"
#include "features/sensitive/widgets/sensitive_prompts.h"
#include "features/sensitive/widgets/sensitive_style.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::sensitive {

SensitiveSettingsScreen::SensitiveSettingsScreen(ProviderContainer& container,
                                                 SensitiveSettingsHost host)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      host_(std::move(host)),
      background_(design::ThemeRuntime::instance().target().mode) {
    installSensitiveStyle();
    set_name("sensitive-settings-screen");
    title_.get_style_context()->add_class("sensitive-title");
    title_.set_xalign(0);
    title_.set_margin_bottom(8);
    eye_.set_pixel_size(22);
    switchTitle_.set_xalign(0);
    switchSubtitle_.set_xalign(0);
    switchSubtitle_.set_line_wrap(true);
    switchSubtitle_.get_style_context()->add_class("sensitive-muted");
    switchText_.pack_start(switchTitle_, Gtk::PACK_SHRINK);
    switchText_.pack_start(switchSubtitle_, Gtk::PACK_SHRINK);
    switch_.set_name("show-sensitive-switch");
    switch_.set_valign(Gtk::ALIGN_CENTER);
    switch_.get_accessible()->set_name("Show sensitive notes");
    card_.get_style_context()->add_class("sensitive-card");
    card_.pack_start(eye_, Gtk::PACK_SHRINK);
    card_.pack_start(switchText_, Gtk::PACK_EXPAND_WIDGET);
    card_.pack_end(switch_, Gtk::PACK_SHRINK);
    pinHeading_.get_style_context()->add_class("sensitive-heading");
    pinHeading_.set_xalign(0);
    pinHeading_.set_margin_top(12);
    keychainError_.get_style_context()->add_class("sensitive-alert");
    keychainError_.set_xalign(0);
    // Keeps the show_all at the end of the constructor from revealing the error; the progress bar
    // gets the same treatment, and applyPinState decides when either is seen.
    keychainError_.set_no_show_all(true);
    progress_.set_no_show_all(true);
    footer_.get_style_context()->add_class("sensitive-muted");
    footer_.set_xalign(0);
    footer_.set_line_wrap(true);
    footer_.set_margin_top(12);
    column_.set_halign(Gtk::ALIGN_CENTER);
    column_.set_hexpand(true);
    column_.set_border_width(20);
    // Without goBack the button is left out of the row, and the title starts at the edge.
    if (host_.goBack) {
        back_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
        back_.set_relief(Gtk::RELIEF_NONE);
        back_.set_tooltip_text("Back");
        back_.set_valign(Gtk::ALIGN_START);
        back_.signal_clicked().connect([this] { host_.goBack(); });
        titleRow_.pack_start(back_, Gtk::PACK_SHRINK);
    }
    titleRow_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    column_.pack_start(titleRow_, Gtk::PACK_SHRINK);
    column_.pack_start(card_, Gtk::PACK_SHRINK);
    column_.pack_start(pinHeading_, Gtk::PACK_SHRINK);
    column_.pack_start(progress_, Gtk::PACK_SHRINK);
    column_.pack_start(keychainError_, Gtk::PACK_SHRINK);
    column_.pack_start(pinCards_, Gtk::PACK_SHRINK);
    column_.pack_start(footer_, Gtk::PACK_SHRINK);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(column_);
    background_.add(scroller_);
    pack_start(background_, Gtk::PACK_EXPAND_WIDGET);
    switch_.property_active().signal_changed().connect([this] { onSwitch(); });

    // Subscribed after the widgets are packed, because the callbacks change them.
    accessSub_ = container_.listen(
        sensitiveAccessProvider, [this](const SensitiveAccess& a) { applyAccess(!a.isHidden()); },
        true);
    pinSub_ = container_.listen(
        sensitivePinSetProvider, [this](const AsyncValue<bool>&) { applyPinState(); }, true);
    show_all();
}

// Members are destroyed in reverse order of declaration, so the two subscriptions go before the
// widgets their callbacks use. Keep them declared after those widgets.
SensitiveSettingsScreen::~SensitiveSettingsScreen() = default;

void SensitiveSettingsScreen::applyAccess(bool shown) {
    // set_active reports the change before it returns. Unguarded, hiding the notes elsewhere would
    // turn the switch off here and make onSwitch call hide() again.
    applying_ = true;
    switch_.set_active(shown);
    applying_ = false;
    eye_.set_from_icon_name(shown ? "view-reveal-symbolic" : "view-conceal-symbolic",
                            Gtk::ICON_SIZE_LARGE_TOOLBAR);
    auto style = eye_.get_style_context();
    if (shown) {
        style->add_class("sensitive-alert");
    } else {
        style->remove_class("sensitive-alert");
    }
}

void SensitiveSettingsScreen::onSwitch() {
    if (applying_) {
        return;
    }
    // Hiding needs no PIN and takes effect at once; only switching on has to wait for a flow.
    if (!switch_.get_active()) {
        container_.notifier(sensitiveVaultProvider)->hide();
        return;
    }
    // The switch follows the access level: it stays off until the notes are really shown.
    applying_ = true;
    switch_.set_active(false);
    applying_ = false;
    // The lambda captures nothing and takes its values as parameters: a coroutine copies
    // parameters into its frame, while captures would vanish with this temporary lambda at the
    // first wait.
    spawn(
        [](SensitiveSettingsScreen* self, std::weak_ptr<char> alive) -> Task<void> {
            auto requesting = requestSensitiveUnlock(self->container_, *self);
            const bool shown = co_await std::move(requesting);
            // Expired means the page was destroyed during the prompt, and self must not be used.
            if (!alive.expired()) {
                // The access level is read again because the notes may have been shown by another
                // route while this request failed or was cancelled.
                self->applyAccess(shown ||
                                  !self->container_.read(sensitiveAccessProvider).isHidden());
            }
        }(this, alive_),
        "sensitive settings unlock");
}

// Four cases: the first load shows the progress bar, a later load changes nothing, an error shows
// only the message, and a value rebuilds the cards.
void SensitiveSettingsScreen::applyPinState() {
    const AsyncValue<bool> state = container_.read(sensitivePinSetProvider);
    const bool* value = state.valueOrNull();
    if (state.isLoading() && !everLoaded_) {
        progress_.show();
        progress_.pulse();
        return;
    }
    if (state.isLoading()) {
        return;  // the previous content stays while the state is read again
    }
    // Set for an error too, so a retry after a failed read keeps the message on screen instead of
    // going back to the progress bar.
    everLoaded_ = true;
    progress_.hide();
    // cards_ owns the widgets, so clearing it also takes them out of pinCards_. actions_ is
    // cleared with it because the two lists run in parallel.
    cards_.clear();
    actions_.clear();
    keychainError_.set_visible(state.hasError());
    if (state.hasError() || value == nullptr) {
        return;
    }
    auto add = [this](const std::string& icon, const std::string& title,
                      const std::string& subtitle) {
        // The title is captured by value, since the press comes long after this call has returned.
        auto press = [this, title] { runPinAction(title); };
        std::unique_ptr<Gtk::Widget> card;
        if (host_.linkCard) {
            card = host_.linkCard(icon, title, subtitle, press);
        } else {
            auto button = std::make_unique<Gtk::Button>(title);
            button->signal_clicked().connect(press);
            card = std::move(button);
        }
        // Uses the count before this card is added: with a PIN set, "Change PIN" becomes
        // sensitive-pin-0 and "Remove PIN" sensitive-pin-1.
        card->set_name("sensitive-pin-" + std::to_string(actions_.size()));
        card->show_all();
        pinCards_.pack_start(*card, Gtk::PACK_SHRINK);
        cards_.push_back(std::move(card));
        actions_.push_back(title);
    };
    if (*value) {
        add("input-dialpad-symbolic", "Change PIN", "The current PIN is asked first.");
        add("edit-delete-symbolic", "Remove PIN", "Sensitive notes are then shown with one click.");
    } else {
        add("input-dialpad-symbolic", "Set up a PIN",
            "Ask for a 6-digit PIN before sensitive notes are shown.");
    }
}

void SensitiveSettingsScreen::toast(const std::string& text) {
    if (host_.showToast) {
        host_.showToast(*this, text);
    }
}

// The coroutine takes its own copy of the title. The reference may point into a card's press
// handler, and that card is destroyed when a PIN change rebuilds the list.
void SensitiveSettingsScreen::runPinAction(const std::string& title) {
    spawn(
        [](SensitiveSettingsScreen* self, std::weak_ptr<char> alive,
           std::string title) -> Task<void> {
            ProviderContainer& container = self->container_;
            std::string done;
            // The card titles double as action keys, so a title reworded in applyPinState must be
            // reworded here as well. A title that matches neither name runs the set-up.
            if (title == "Change PIN") {
                auto changing = changeSensitivePin(container, *self);
                // An empty text stands for a flow that was stopped or refused, and no toast
                // follows.
                done = co_await std::move(changing) ? "PIN changed." : "";
            } else if (title == "Remove PIN") {
                auto removing = removeSensitivePin(container, *self);
                done = co_await std::move(removing) ? "PIN removed." : "";
            } else {
                try {
                    auto setting = setUpSensitivePin(container, *self);
                    done = (co_await std::move(setting)) ? "PIN set." : "";
                } catch (const std::exception& e) {
                    // The password could not be stored: no PIN was set, and the page says so.
                    debugLog(std::string("Setting up a PIN failed: ") + e.what());
                    done = "Couldn't store the password on this device. No PIN was set.";
                }
            }
            if (!alive.expired() && !done.empty()) {
                self->toast(done);
            }
        }(this, alive_, title),
        "sensitive settings pin action");
}

}  // namespace kestrova::sensitive
