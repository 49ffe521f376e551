// The cards of the Notifications and Specific recall pages: a type card (a kind's switch and its
// lead-time drop-down) and a switch card (icon, title, description and a switch).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/switch.h>

#include <cstdint>
#include <functional>
#include <string>

#include "design/widgets/navigation_link_card.h"
#include "features/settings_screen/notification_pages/logic/notification_page_texts.h"
#include "features/settings_screen/ui/shell/settings_list.h"

namespace kestrova::settings {

class NotificationTypeCard : public SettingsCard {
  public:
    NotificationTypeCard(NotificationTypeCardState state, std::function<void(bool)> onToggled,
                         std::function<void(std::int64_t)> onLead);

    const std::string& title() const { return state_.title; }
    Gtk::Switch& control() const { return row_->control(); }
    Gtk::ComboBoxText& leadChoice() { return lead_; }
    // The minutes of the drop-down's shown entry.
    std::int64_t shownLead() const;

  private:
    NotificationTypeCardState state_;
    SettingsSwitchRow* row_ = nullptr;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box leadRow_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::ComboBoxText lead_;
};

class NotificationSwitchCard : public SettingsCard {
  public:
    NotificationSwitchCard(const std::string& iconName, const std::string& title,
                           const std::string& description, bool value,
                           std::function<void(bool)> onToggled);
    const std::string& title() const { return row_->title(); }
    Gtk::Switch& control() const { return row_->control(); }

  private:
    SettingsSwitchRow* row_ = nullptr;
};

// The app's card that opens another page (icon, bold title, text, chevron).
design::NavigationLinkCard* makeNavigationLinkCard(const std::string& iconName,
                                                   const std::string& title,
                                                   const std::string& text,
                                                   std::function<void()> onPressed,
                                                   design::NavigationLinkCard** card = nullptr);

}  // namespace kestrova::settings
