/*
 * Follows up a mark and keeps three small widgets in step with the vault's state. The follow-up is
 * a coroutine that reads whether a PIN is set, records the mark in the preferences, then ends in a
 * toast or in an offer that can lead on to PIN set-up. The widgets hold subscriptions to the
 * access, PIN and scope providers and redraw from those, so a click asks the vault to hide or show
 * and leaves the look to the listeners. Work that outlives a click runs in spawned coroutines,
 * which check that a window or widget still exists before they touch it after a wait.
 */
#include "features/sensitive/widgets/sensitive_marking.h"

#include <glibmm/main.h>

#include "core/log/debug_log.h"
#include "core/prefs/preferences_provider.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "features/sensitive/logic/sensitive_marking_rules.h"
#include "features/sensitive/providers/sensitive_pin_providers.h"
#include "features/sensitive/widgets/sensitive_prompts.h"
#include "features/sensitive/widgets/sensitive_style.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::sensitive {

namespace {

// Gives null when the provider throws, so a mark or a dismissal goes on without preferences.
// Callers hand the pointer straight to the rule functions, which therefore have to cope with null.
// It carries no ownership: use it within the call and don't store it.
PreferencesStore* preferencesOf(ProviderContainer& container) {
    try {
        return container.read(preferencesStoreProvider).get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Does nothing when the ports or their toast callback are unset. Unlike preferencesOf, an
// exception from the read passes through to the caller.
void toast(ProviderContainer& container, const std::string& text) {
    if (auto ports = container.read(sensitivePortsProvider); ports && ports->toast) {
        ports->toast(text);
    }
}

}  // namespace

// The mounted check has to be made here, while the window surely exists, because it works by
// tracking the live widget. Without a window it stays null, and announce() then records the mark
// but shows nothing.
SensitiveMarking::SensitiveMarking(ProviderContainer& container, Gtk::Window* root, bool hiddenNow)
    : container_(&container),
      root_(root),
      rootMounted_(root != nullptr ? std::make_shared<MountedCheck>(*root) : nullptr),
      hiddenNow_(hiddenNow) {}

// Reads the hidden state at the moment of the call and keeps it, so announce() words its follow-up
// by the state at marking time even if the vault is locked or unlocked in between. The cast gives
// null when the context isn't inside a window.
SensitiveMarking SensitiveMarking::of(ProviderContainer& container, Gtk::Widget& context) {
    return SensitiveMarking(container, dynamic_cast<Gtk::Window*>(context.get_toplevel()),
                            container.read(sensitiveAccessProvider).isHidden());
}

Task<void> SensitiveMarking::announce() {
    // Everything needed later is copied into the coroutine before its first wait. The marking
    // object may be a temporary that is gone on resumption, so don't use members below this block.
    ProviderContainer* container = container_;
    auto mounted = rootMounted_;
    Gtk::Window* root = root_;
    const bool hidden = hiddenNow_;
    std::optional<bool> pinSet;
    try {
        auto reading = container->read(sensitivePinStoreProvider)->isPinSet();
        pinSet = co_await std::move(reading);
    } catch (const std::exception&) {
        // Three states matter from here on: true, false, and empty for a PIN store that could not
        // be read. Empty must not be turned into false, which would claim that no PIN is set.
        pinSet.reset();
    }
    // Recorded before the window is checked, so the mark counts even when the window closed during
    // the read.
    const MarkFollowUp follow = recordSensitiveMark(preferencesOf(*container), hidden, pinSet);
    if (!mounted || !mounted->mounted()) {
        co_return;
    }
    if (!follow.offerPin) {
        toast(*container, follow.snackbar);
        co_return;
    }
    // After the current frame: the view that marked may be closing (a note that vanished).
    auto frame = std::make_shared<Completer<void>>();
    // The idle handler shares ownership of the completer, which keeps it alive until the handler
    // has run.
    Glib::signal_idle().connect_once([frame] { frame->complete(); });
    co_await frame->future();
    // The window can go away during any wait, so the check is repeated after each one before root
    // is used again.
    if (!mounted->mounted()) {
        co_return;
    }
    auto offering = showSensitiveModal<bool>(*root, [hidden](SensitiveModalClose close) {
        return std::make_unique<PinOfferSheet>(hidden, std::move(close));
    });
    // Not now closes with false and Escape gives no value; both end up as false here. The sheet
    // must close with a real bool, since showSensitiveModal<bool> turns a value of another type
    // into none.
    const bool wanted = (co_await std::move(offering)).value_or(false);
    if (!wanted || !mounted->mounted()) {
        co_return;
    }
    auto setting = setUpSensitivePin(*container, *root);
    const auto pin = co_await std::move(setting);
    if (pin && mounted->mounted()) {
        toast(*container, "PIN set.");
    }
}

PinOfferSheet::PinOfferSheet(bool hidden, SensitiveModalClose close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      header_("view-conceal-symbolic", pinOfferTitle(hidden), pinOfferMessage(hidden),
              SensitiveModalTone::calm) {
    set_name("sensitive-pin-offer");
    set_border_width(24);
    later_.set_name("sensitive-pin-offer-later");
    set_.set_name("sensitive-pin-offer-set");
    later_.set_relief(Gtk::RELIEF_NONE);
    set_.get_style_context()->add_class("suggested-action");
    // pack_end fills from the end, so the button packed first sits outermost: the suggested action
    // at the edge, Not now beside it.
    buttons_.pack_end(set_, Gtk::PACK_SHRINK);
    buttons_.pack_end(later_, Gtk::PACK_SHRINK);
    // Each handler holds its own copy of the close function, so the sheet needs no member for it.
    later_.signal_clicked().connect([close] { close(false); });
    set_.signal_clicked().connect([close] { close(true); });
    pack_start(header_, Gtk::PACK_SHRINK);
    pack_start(buttons_, Gtk::PACK_SHRINK);
}

// ---------------------------------------------------------------------------------------------

SensitiveEyeButton::SensitiveEyeButton(ProviderContainer& container) : container_(container) {
    installSensitiveStyle();
    set_name("sensitive-eye");
    set_relief(Gtk::RELIEF_NONE);
    // Keeps a show_all() on the surrounding view from revealing the eye when no PIN is set;
    // refresh() alone decides. The icon has to be shown by hand, because show_all() now skips this
    // button and its child.
    set_no_show_all(true);
    add(icon_);
    icon_.show();
    signal_clicked().connect([this] {
        // The state is read on the click and not taken from the icon, so the action fits the vault
        // as it is now.
        if (!container_.read(sensitiveAccessProvider).isHidden()) {
            container_.notifier(sensitiveVaultProvider)->hide();
        } else {
            // The lambda captures nothing and takes its values as parameters. Parameters are
            // copied into the coroutine's frame, while captures live in the lambda object, which
            // is gone once this statement ends.
            spawn(
                [](ProviderContainer* c, Gtk::Widget* self) -> Task<void> {
                    auto requesting = requestSensitiveUnlock(*c, *self);
                    co_await std::move(requesting);
                }(&container_, this),
                "sensitive eye unlock");
        }
    });
    accessSub_ = container_.listen(
        sensitiveAccessProvider, [this](const SensitiveAccess&) { refresh(); }, false);
    pinSub_ = container_.listen(
        sensitivePinSetProvider, [this](const AsyncValue<bool>&) { refresh(); }, false);
    refresh();
}

void SensitiveEyeButton::refresh() {
    const AsyncValue<bool> pin = container_.read(sensitivePinSetProvider);
    const bool* set = pin.valueOrNull();
    // Needs a known true without an error. While the first read is loading there is no value, so
    // the eye stays hidden; an error hides it even if a value is still held.
    set_visible(set != nullptr && *set && !pin.hasError());
    const bool shown = !container_.read(sensitiveAccessProvider).isHidden();
    // The icon tells the present state and the tooltip what a click will do: with notes shown, an
    // open eye and "Hide sensitive notes".
    icon_.set_from_icon_name(shown ? "view-reveal-symbolic" : "view-conceal-symbolic",
                             Gtk::ICON_SIZE_BUTTON);
    set_tooltip_text(shown ? "Hide sensitive notes" : "Show sensitive notes");
    auto style = icon_.get_style_context();
    // Style classes add up across calls, so each branch also removes the other's class; otherwise
    // both colours would apply after the first change.
    if (shown) {
        style->add_class("sensitive-alert");
        style->remove_class("sensitive-muted");
    } else {
        style->add_class("sensitive-muted");
        style->remove_class("sensitive-alert");
    }
}

// The access listener alone drives this button's visibility, which is why it opts out of
// show_all(). The menu has a single entry, and hiding the notes makes the button vanish with it.
SensitiveHeaderEye::SensitiveHeaderEye(ProviderContainer& container) : container_(container) {
    installSensitiveStyle();
    set_name("sensitive-header-eye");
    set_relief(Gtk::RELIEF_NONE);
    set_tooltip_text("Sensitive notes are shown");
    set_no_show_all(true);
    icon_.set_from_icon_name("view-reveal-symbolic", Gtk::ICON_SIZE_BUTTON);
    icon_.get_style_context()->add_class("sensitive-alert");
    icon_.show();
    add(icon_);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*Gtk::make_managed<Gtk::Image>("view-conceal-symbolic", Gtk::ICON_SIZE_MENU),
                    Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>("Hide all sensitive notes"), Gtk::PACK_SHRINK);
    hideAll_.add(*row);
    hideAll_.set_name("hide-all-sensitive");
    hideAll_.set_relief(Gtk::RELIEF_NONE);
    // The popover doesn't show its children when it opens, so the row is made visible beforehand.
    hideAll_.show_all();
    hideAll_.signal_clicked().connect([this] {
        // The menu closes first, because hiding the vault can make this button, to which the
        // popover is attached, invisible.
        menu_.popdown();
        container_.notifier(sensitiveVaultProvider)->hide();
    });
    menu_.add(hideAll_);
    set_popover(menu_);
    accessSub_ = container_.listen(
        sensitiveAccessProvider, [this](const SensitiveAccess& a) { set_visible(!a.isHidden()); },
        true);
}

// ---------------------------------------------------------------------------------------------

SensitiveHiddenNotice::SensitiveHiddenNotice(ProviderContainer& container) : container_(container) {
    installSensitiveStyle();
    set_name("sensitive-hidden-notice");
    set_no_show_all(true);
    title_.set_line_wrap(true);
    set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
    set_transition_duration(280);
    card_.get_style_context()->add_class("sensitive-card");
    icon_.set_from_icon_name("view-conceal-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    title_.get_style_context()->add_class("sensitive-heading");
    title_.set_xalign(0);
    text_.set_xalign(0);
    text_.set_line_wrap(true);
    text_.get_style_context()->add_class("sensitive-muted");
    titleRow_.pack_start(icon_, Gtk::PACK_SHRINK);
    titleRow_.pack_start(title_, Gtk::PACK_SHRINK);
    setPin_.set_name("sensitive-hidden-notice-pin");
    gotIt_.set_name("sensitive-hidden-notice-dismiss");
    // refresh() calls show_all() on the card, and this flag keeps that call from bringing back the
    // PIN button when it should be hidden.
    setPin_.set_no_show_all(true);
    buttons_.pack_end(gotIt_, Gtk::PACK_SHRINK);
    buttons_.pack_end(setPin_, Gtk::PACK_SHRINK);
    card_.pack_start(titleRow_, Gtk::PACK_SHRINK);
    card_.pack_start(text_, Gtk::PACK_SHRINK);
    card_.pack_start(buttons_, Gtk::PACK_SHRINK);
    card_.get_accessible()->set_role(Atk::ROLE_NOTIFICATION);
    add(card_);
    gotIt_.signal_clicked().connect([this] { dismiss(); });
    setPin_.signal_clicked().connect([this] {
        // Taken before dismiss() hides the card: the set-up prompt hangs on the window and not on
        // this notice, so the coroutine below needs nothing of the notice itself.
        auto* root = get_toplevel();
        dismiss();
        spawn(
            [](ProviderContainer* c, Gtk::Widget* context) -> Task<void> {
                const MountedCheck mounted(*context);
                auto setting = setUpSensitivePin(*c, *context);
                const auto pin = co_await std::move(setting);
                if (pin && mounted.mounted()) {
                    toast(*c, "PIN set.");
                }
            }(&container_, root),
            "sensitive notice pin");
    });
    set_reveal_child(false);
    scopeSub_ = container_.listen(
        sensitiveScopeProvider,
        [this](const AsyncValue<SensitiveScope>& scope) {
            const SensitiveScope* value = scope.valueOrNull();
            // While loading or after an error without a value, due_ keeps its last answer.
            if (value == nullptr) {
                return;
            }
            // Copied because the coroutine may still be running after the listener's reference has
            // ended.
            const SensitiveScope copy = *value;
            spawn(
                [](SensitiveHiddenNotice* self, std::weak_ptr<char> alive,
                   std::shared_ptr<db::AppDatabase> database, SensitiveScope scope) -> Task<void> {
                    bool chat = false;
                    // Chats are looked up only when there are no sensitive thoughts or rivers.
                    // With two thoughts, say, the query is skipped and chat stays false, so false
                    // can mean "not asked". A failed query is logged and also leaves false.
                    if (scope.thoughtIds.empty() && scope.riverIds.empty() && database) {
                        try {
                            auto query = database->customSelect(kSensitiveChatExistsSql);
                            chat = !(co_await std::move(query)).empty();
                        } catch (const std::exception& e) {
                            debugLog(std::string("Reading sensitive chats failed: ") + e.what());
                        }
                    }
                    // Must come before any use of self: the notice may have been destroyed during
                    // the query, and its alive_ token went with it.
                    if (alive.expired()) {
                        co_return;
                    }
                    self->due_ =
                        sensitiveHiddenNoticeDue(preferencesOf(self->container_), scope, chat);
                    self->refresh();
                }(this, alive_, container_.read(databaseProvider), copy),
                "sensitive notice due");
        },
        true);
    pinSub_ = container_.listen(
        sensitivePinSetProvider, [this](const AsyncValue<bool>&) { refresh(); }, true);
}

void SensitiveHiddenNotice::refresh() {
    const AsyncValue<bool> pin = container_.read(sensitivePinSetProvider);
    // A first PIN read in progress keeps the card away, so it doesn't appear with wording that
    // changes a moment later. A reload that still holds a value doesn't hide it.
    if (dismissed_ || !due_ || (pin.isLoading() && !pin.hasValue())) {
        // Hidden, not only folded: a folded card would still hold its width in the column.
        set_reveal_child(false);
        hide();
        return;
    }
    show();
    std::optional<bool> pinSet;
    if (!pin.hasError() && pin.valueOrNull() != nullptr) {
        pinSet = *pin.valueOrNull();
    }
    text_.set_text(sensitiveHiddenNoticeText(pinSet));
    // An empty optional is not equal to false, so the button shows for a PIN known to be unset:
    // false shows it, while true and an unreadable store hide it.
    setPin_.set_visible(pinSet == false);
    card_.show_all();
    setPin_.set_visible(pinSet == false);
    set_transition_duration(design::ThemeRuntime::reducedMotion() ? 0 : 280);
    set_reveal_child(true);
}

void SensitiveHiddenNotice::dismiss() {
    // Set first and never cleared in this widget, so later provider changes end in the hidden
    // branch of refresh(). The preferences call at the end is what tells later instances.
    dismissed_ = true;
    set_transition_duration(0);
    set_reveal_child(false);
    hide();
    dismissSensitiveHiddenNotice(preferencesOf(container_));
}

}  // namespace kestrova::sensitive
