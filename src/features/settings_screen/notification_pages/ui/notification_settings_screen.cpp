/*
 * Shows the notification preferences as a master switch, a card per kind, deadline chips and a
 * link to the recall page. shown_ is the page's working copy: rebuild fills it from the provider
 * and draws from it, and update changes it at once before starting the write. A provider change
 * queues one idle rebuild, which replaces every widget in the body. The permission question runs
 * as a coroutine that can outlast the page, so it shares the alive_ flag with it.
 */
#include "features/settings_screen/notification_pages/ui/notification_settings_screen.h"

#include <glibmm/main.h>
#include <gtkmm/flowbox.h>

#include <algorithm>

#include "features/notifications/providers/notification_providers.h"
#include "features/notifications/services/notification_permission_prompt.h"
#include "features/settings_screen/notification_pages/logic/notification_page_texts.h"
#include "features/settings_screen/notification_pages/ui/daily_recall_settings_screen.h"
#include "features/settings_screen/notification_pages/ui/notification_cards.h"
#include "features/settings_screen/ui/shell/setting_writes.h"
#include "features/settings_screen/ui/shell/settings_list.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"
#include "features/settings_screen/ui/shell/settings_state_views.h"

namespace kestrova::settings {

using notifications::NotificationPreferences;
using notifications::notificationPreferencesControllerProvider;
using notifications::PreferencesChange;

// The base class is initialised first and gets a copy of goToSettings; moving it there would leave
// the member below with an empty function.
NotificationSettingsScreen::NotificationSettingsScreen(std::shared_ptr<SettingsHost> host,
                                                       std::function<void()> goToSettings)
    : SettingsPageFrame("Notifications", goToSettings),
      host_(std::move(host)),
      goToSettings_(std::move(goToSettings)) {
    set_name(kName);
    subscriptions_.push_back(
        host_->container->listen(notificationPreferencesControllerProvider, [this](const auto&) {
            // A control's own change rebuilds the page: never inside its signal.
            if (!pending_.connected()) {
                // Changes that arrive before this turn share one rebuild. Returning false ends the
                // idle source, so the next change can queue another.
                pending_ = Glib::signal_idle().connect([this] {
                    rebuild();
                    return false;
                });
            }
        }));
    rebuild();
}

NotificationSettingsScreen::~NotificationSettingsScreen() {
    *alive_ = false;
    // The queued rebuild holds a bare this, so it has to be cancelled before the page goes. The
    // flag above does the same job for a permission question that is still waiting.
    pending_.disconnect();
}

// Writes one preference, chosen by a pointer to its member in PreferencesChange. The value has a
// type of its own, so whatever converts to the field can be passed.
template <typename Field, typename Value>
void NotificationSettingsScreen::update(std::optional<Field> PreferencesChange::*field,
                                        Value value) {
    // One named field per save.
    PreferencesChange change;
    change.*field = std::move(value);
    // The working copy takes the change before the write has finished. If "1 hour" and then "1
    // day" are tapped quickly, the second list is built on one that already holds 60, and the
    // first tap isn't lost.
    if (shown_) {
        shown_ = notifications::applyChange(*shown_, change);
    }
    auto controller = host_->container->notifier(notificationPreferencesControllerProvider);
    runSettingWrite(host_, controller->updatePreferences(change));
}

void NotificationSettingsScreen::requestPermission() {
    // Turning notifications on asks the desktop at once; a refusal says so instead of leaving
    // the switch on with nothing that can show them.
    auto service =
        host_->container->read(notifications::notificationPermissionPromptServiceProvider);
    // The lambda captures nothing and takes all it needs as parameters. A coroutine keeps its
    // parameters in its own frame, while captures would stay in the ask object, which is gone once
    // this function returns.
    auto ask = [](std::shared_ptr<notifications::NotificationPermissionPromptService> prompt,
                  std::shared_ptr<SettingsHost> host, std::shared_ptr<bool> alive,
                  NotificationSettingsScreen* page) -> Task<void> {
        const bool granted = co_await prompt->requestPermission();
        // The page may have been destroyed during the wait. alive is checked before page is
        // dereferenced, and both pointers held here keep their objects alive until then.
        if (!granted && *alive && host->toast) {
            host->toast(*page, "Notifications are disabled in system settings.", true);
        }
    };
    spawn(ask(std::move(service), host_, alive_, this), "notification permission");
}

// Draws the body anew in one of three forms: an error view, a loading view or the full page. It
// runs from the constructor and from the idle callback, not from a control's signal.
void NotificationSettingsScreen::rebuild() {
    for (Gtk::Widget* child : body().get_children()) {
        body().remove(*child);
    }
    // The managed widgets were destroyed with their removal, so the pointers to them are cleared
    // before anything can return early. typeCard and chip then find nothing on the error and
    // loading views.
    master_ = nullptr;
    cards_.clear();
    chips_.clear();
    recallLink_ = nullptr;
    error_ = nullptr;
    ProviderContainer& c = *host_->container;
    const auto value = c.read(notificationPreferencesControllerProvider);
    // An error takes the whole page, even when an earlier value is at hand; invalidating the
    // provider makes it load again.
    if (value.hasError()) {
        error_ = Gtk::make_managed<SettingsErrorView>("Couldn't load notification settings", [&c] {
            c.invalidate(notificationPreferencesControllerProvider);
        });
        body().pack_start(*error_, Gtk::PACK_EXPAND_WIDGET);
        body().show_all();
        return;
    }
    // A settled value replaces the working copy. A value that is still loading is used only when
    // there is no copy yet, so a reload doesn't undo a change the user has just made.
    if (const NotificationPreferences* stored = value.valueOrNull();
        stored != nullptr && !value.isLoading()) {
        shown_ = *stored;
    } else if (!shown_ && stored != nullptr) {
        shown_ = *stored;
    }
    if (!shown_) {
        body().pack_start(*Gtk::make_managed<SettingsLoadingView>(), Gtk::PACK_EXPAND_WIDGET);
        body().show_all();
        return;
    }
    const NotificationPreferences p = *shown_;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);

    auto* masterCard = Gtk::make_managed<SettingsCard>();
    master_ = Gtk::make_managed<SettingsSwitchRow>(
        "Enable Notifications", "Use local on-device notifications", p.notificationsEnabled,
        [this](bool on) {
            // The preference is changed first and the desktop is asked after that; switching off
            // asks nothing.
            update(&PreferencesChange::notificationsEnabled, on);
            if (on) {
                requestPermission();
            }
        },
        "preferences-system-notifications-symbolic");
    masterCard->add(*master_);
    column->pack_start(*masterCard, Gtk::PACK_SHRINK);

    // The handlers are auto because each lambda has a type of its own; the card stores them as
    // std::function. Cards appear in the order of these calls, which is how the chips come to sit
    // right below the deadlines card.
    auto addCard = [&](NotificationKindCard kind, auto toggled, auto lead) {
        auto* card = Gtk::make_managed<NotificationTypeCard>(typeCardState(p, kind),
                                                             std::move(toggled), std::move(lead));
        cards_.push_back(card);
        column->pack_start(*card, Gtk::PACK_SHRINK);
    };
    addCard(
        NotificationKindCard::event,
        [this](bool on) { update(&PreferencesChange::eventEnabled, on); },
        [this](std::int64_t m) { update(&PreferencesChange::eventLeadMinutes, m); });
    addCard(
        NotificationKindCard::due, [this](bool on) { update(&PreferencesChange::dueEnabled, on); },
        [this](std::int64_t m) { update(&PreferencesChange::duePrimaryLeadMinutes, m); });

    // While the chips are hidden chips_ stays empty, but the stored list of additional times is
    // kept.
    if (showsAdditionalDeadlineChips(p)) {
        column->pack_start(*makeSettingsHeading("Additional deadline reminders", true),
                           Gtk::PACK_SHRINK);
        auto* chips = Gtk::make_managed<Gtk::FlowBox>();
        chips->set_selection_mode(Gtk::SELECTION_NONE);
        chips->set_row_spacing(6);
        chips->set_column_spacing(6);
        chips->set_homogeneous(false);
        chips->set_max_children_per_line(9);
        for (const LeadChoice& choice : additionalDeadlineChoices()) {
            auto* chip = Gtk::make_managed<Gtk::ToggleButton>(choice.label);
            const auto& list = p.dueAdditionalLeadMinutes;
            // Set before the toggled handler is connected, so drawing the page doesn't write. A
            // list of {60, 1440} presses "1 hour" and "1 day".
            chip->set_active(std::find(list.begin(), list.end(), choice.minutes) != list.end());
            // The list at the tap, not at the build: an earlier tap may still be saving.
            chip->get_style_context()->add_class("settings-chip");
            const std::int64_t minutes = choice.minutes;
            // shown_ holds a value whenever a chip exists, since rebuild returns earlier without
            // one. Whether the value is added or removed depends on the list, not on the button's
            // state.
            chip->signal_toggled().connect([this, minutes] {
                update(&PreferencesChange::dueAdditionalLeadMinutes,
                       toggledAdditionalLead(shown_->dueAdditionalLeadMinutes, minutes));
            });
            chips->add(*chip);
            chips_.emplace_back(choice.label, chip);
        }
        column->pack_start(*chips, Gtk::PACK_SHRINK);
    }

    addCard(
        NotificationKindCard::reminder,
        [this](bool on) { update(&PreferencesChange::reminderEnabled, on); },
        [this](std::int64_t m) { update(&PreferencesChange::reminderLeadMinutes, m); });

    auto* link = makeNavigationLinkCard(
        "document-open-recent-symbolic", "Specific recall", "Daily note recall notification",
        [this] {
            // host_ and goToSettings_ are copied, so the recall page can be opened again later.
            pushSettingsPage(*this,
                             std::make_unique<DailyRecallSettingsScreen>(host_, goToSettings_));
        },
        &recallLink_);
    column->pack_start(*link, Gtk::PACK_SHRINK);
    body().pack_start(*column, Gtk::PACK_SHRINK);
    body().show_all();
}

}  // namespace kestrova::settings

namespace kestrova::settings {

// Finds a card by the title typeCardState gave it, such as "Deadlines"; null when there is none.
// The pointer is good until the next rebuild.
NotificationTypeCard* NotificationSettingsScreen::typeCard(const std::string& title) const {
    for (NotificationTypeCard* card : cards_) {
        if (card->title() == title) {
            return card;
        }
    }
    return nullptr;
}

// Finds a chip by its label, such as "1 hour"; null for an unknown label or while the chips are
// hidden. The next rebuild destroys the button.
Gtk::ToggleButton* NotificationSettingsScreen::chip(const std::string& label) const {
    for (const auto& [name, button] : chips_) {
        if (name == label) {
            return button;
        }
    }
    return nullptr;
}

}  // namespace kestrova::settings
