/*
 * Shows the daily recall preferences as two switch cards and a time link, and sends each change to
 * the recall controller. Data runs in a circle: a control starts a write, the provider reports a
 * change, and an idle callback rebuilds the whole body from the provider's value. The time link
 * opens one dialog at a time, owned by the page and let go once it is answered. Widgets are
 * replaced on every rebuild, so a pointer taken from the page is good only until the next one.
 */
#include "features/settings_screen/notification_pages/ui/daily_recall_settings_screen.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "features/recall/providers/recall_providers.h"
#include "features/settings_screen/notification_pages/logic/notification_page_texts.h"
#include "features/settings_screen/notification_pages/ui/notification_cards.h"
#include "features/settings_screen/notification_pages/ui/recall_time_dialog.h"
#include "features/settings_screen/ui/shell/setting_writes.h"
#include "features/settings_screen/ui/shell/settings_list.h"

namespace kestrova::settings {

namespace {

constexpr int kRecallCardSpacing = 14;

// Copies the record, so the caller doesn't depend on how long the provider's value lives.
recall::RecallPreferences shownRecallPreferences(ProviderContainer& c) {
    const auto value = c.read(recall::recallPreferencesProvider);
    const recall::RecallPreferences* shown = value.valueOrNull();
    return shown != nullptr ? *shown : recallPageFallback();
}

}  // namespace

DailyRecallSettingsScreen::DailyRecallSettingsScreen(std::shared_ptr<SettingsHost> host,
                                                     std::function<void()> goToSettings)
    : SettingsPageFrame("Specific recall", std::move(goToSettings)), host_(std::move(host)) {
    set_name(kName);
    subscriptions_.push_back(
        host_->container->listen(recall::recallPreferencesProvider, [this](const auto&) {
            // Changes that arrive before the idle turn share one rebuild. The delay also keeps a
            // switch from being removed while its own signal is still running.
            if (!pending_.connected()) {
                pending_ = Glib::signal_idle().connect([this] {
                    rebuild();
                    // Ends the idle source, so a later change can queue a new rebuild.
                    return false;
                });
            }
        }));
    rebuild();
}

DailyRecallSettingsScreen::~DailyRecallSettingsScreen() {
    // The queued callback holds a bare this and must not run after the page is gone.
    pending_.disconnect();
    if (dialog_) {
        dialog_->hide();
    }
}

void DailyRecallSettingsScreen::rebuild() {
    // The children are managed widgets, so removing them destroys them; enabled_, archived_ and
    // time_ are stale until they are set again below.
    for (Gtk::Widget* child : body().get_children()) {
        body().remove(*child);
    }
    ProviderContainer& c = *host_->container;
    const recall::RecallPreferences p = shownRecallPreferences(c);
    // Looks the notifier up when a switch is used, not when the page is built. The handlers hold
    // their own copy of host instead of the page, which a rebuild or a closing page would
    // otherwise cut short.
    auto controller = [&c] { return c.notifier(recall::recallPreferencesProvider); };
    const auto host = host_;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, kRecallCardSpacing);

    enabled_ = Gtk::make_managed<NotificationSwitchCard>(
        "document-open-recent-symbolic", "Specific recall",
        "Send one daily reminder to revisit a note.", p.dailySpecificRecallEnabled,
        [host, controller](bool on) { runSettingWrite(host, controller()->setEnabled(on)); });
    column->pack_start(*enabled_, Gtk::PACK_SHRINK);

    timeText_ = "Current time: " +
                formatRecallTime(p.dailySpecificRecallTimeMinutes, host_->uses24HourClock());
    auto* link = makeNavigationLinkCard(
        "alarm-symbolic", "Recall notification time", timeText_, [this] { openTimePicker(); },
        &time_);
    column->pack_start(*link, Gtk::PACK_SHRINK);

    archived_ = Gtk::make_managed<NotificationSwitchCard>(
        "folder-symbolic", "Include archived notes",
        "Allow Specific recall to include archived notes.", p.includeArchivedThoughts,
        [host, controller](bool on) {
            runSettingWrite(host, controller()->setIncludeArchived(on));
        });
    column->pack_start(*archived_, Gtk::PACK_SHRINK);

    body().pack_start(*column, Gtk::PACK_SHRINK);
    body().show_all();
}

void DailyRecallSettingsScreen::openTimePicker() {
    // A second press on the link raises the open dialog and keeps the time being picked in it.
    if (dialog_) {
        dialog_->present();
        return;
    }
    // Starts from the same clamped time the link shows, so the hour and minute lie within the day.
    const recall::RecallTimeOfDay t =
        recall::RecallPreferences{
            .dailySpecificRecallTimeMinutes = recall::clampRecallTimeMinutes(
                shownRecallPreferences(*host_->container).dailySpecificRecallTimeMinutes)}
            .timeOfDay();
    // Null when the page isn't inside a window; the dialog is then given no parent.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    dialog_ =
        std::make_unique<RecallTimeDialog>(window, t.hour, t.minute, host_->uses24HourClock());
    // The dialog belongs to the page: when the page goes first, its answer is never read.
    dialog_->signal_response().connect([this](int response) {
        const bool chosen = response == Gtk::RESPONSE_OK;
        // The time has to be read here, while dialog_ still owns the dialog. The 0 for a cancelled
        // dialog is only a filler, since nothing is written in that case.
        const std::int64_t minutes =
            chosen ? pickedRecallMinutes(dialog_->hour(), dialog_->minute()) : 0;
        // Destroyed on the next idle turn, not inside its own signal.
        std::shared_ptr<RecallTimeDialog> closing(dialog_.release());
        // dialog_ is already empty at this point, so the link can open a new dialog.
        closing->hide();
        Glib::signal_idle().connect_once([closing] {});
        if (chosen) {
            auto controller = host_->container->notifier(recall::recallPreferencesProvider);
            runSettingWrite(host_, controller->setTimeMinutes(minutes));
        }
    });
    dialog_->present();
}

}  // namespace kestrova::settings
