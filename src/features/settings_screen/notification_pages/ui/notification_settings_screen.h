// The "Notifications" settings page: the master switch of the desktop notifications, a card per
// kind (calendar events, deadlines, reminders) with its switch and lead time, the additional
// deadline reminders, and the link to the Specific recall page. It follows the notification
// preferences controller: a spinner while they first load, an error view after a failure.
#pragma once

#include <gtkmm/togglebutton.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/state/provider_subscription.h"
#include "design/widgets/navigation_link_card.h"
#include "features/notifications/models/notification_preferences.h"
#include "features/settings_screen/ui/shell/settings_host.h"
#include "features/settings_screen/ui/shell/settings_page_frame.h"

namespace kestrova::settings {

class NotificationSwitchCard;
class NotificationTypeCard;
class SettingsErrorView;
class SettingsListRow;
class SettingsSwitchRow;

class NotificationSettingsScreen : public SettingsPageFrame {
  public:
    static constexpr const char* kName = "NotificationSettingsScreen";
    NotificationSettingsScreen(std::shared_ptr<SettingsHost> host,
                               std::function<void()> goToSettings);
    ~NotificationSettingsScreen() override;

    // Null while the page shows no data.
    SettingsSwitchRow* masterSwitch() const { return master_; }
    NotificationTypeCard* typeCard(const std::string& title) const;
    Gtk::ToggleButton* chip(const std::string& label) const;
    design::NavigationLinkCard* recallLink() const { return recallLink_; }
    SettingsErrorView* errorView() const { return error_; }
    void rebuild();

  private:
    template <typename Field, typename Value>
    void update(std::optional<Field> notifications::PreferencesChange::*field, Value value);
    void requestPermission();

    std::shared_ptr<SettingsHost> host_;
    std::function<void()> goToSettings_;
    // What the rows show: the stored value, with the page's own changes laid over it while
    // they are saved (so a second tap builds on the first).
    std::optional<notifications::NotificationPreferences> shown_;
    SettingsSwitchRow* master_ = nullptr;
    std::vector<NotificationTypeCard*> cards_;
    std::vector<std::pair<std::string, Gtk::ToggleButton*>> chips_;
    design::NavigationLinkCard* recallLink_ = nullptr;
    SettingsErrorView* error_ = nullptr;
    std::vector<ProviderSubscription> subscriptions_;
    sigc::connection pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::settings
