// The "Specific recall" settings page: the daily recall's switch, its time of day (a link that
// opens the time picker) and whether archived notes may be recalled, over the recall controller.
// Without a value it shows the record it starts from (on, 11:30, archived excluded).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/state/provider_subscription.h"
#include "design/widgets/navigation_link_card.h"
#include "features/settings_screen/ui/shell/settings_host.h"
#include "features/settings_screen/ui/shell/settings_page_frame.h"

namespace kestrova::settings {

class NotificationSwitchCard;
class RecallTimeDialog;
class SettingsListRow;

class DailyRecallSettingsScreen : public SettingsPageFrame {
  public:
    static constexpr const char* kName = "DailyRecallSettingsScreen";
    DailyRecallSettingsScreen(std::shared_ptr<SettingsHost> host,
                              std::function<void()> goToSettings);
    ~DailyRecallSettingsScreen() override;

    NotificationSwitchCard& recallSwitch() const { return *enabled_; }
    NotificationSwitchCard& archivedSwitch() const { return *archived_; }
    design::NavigationLinkCard& timeLink() const { return *time_; }
    const std::string& timeText() const { return timeText_; }
    // The open time picker; null when none is shown.
    RecallTimeDialog* timeDialog() const { return dialog_.get(); }
    void rebuild();

  private:
    void openTimePicker();

    std::shared_ptr<SettingsHost> host_;
    NotificationSwitchCard* enabled_ = nullptr;
    NotificationSwitchCard* archived_ = nullptr;
    design::NavigationLinkCard* time_ = nullptr;
    std::string timeText_;
    std::unique_ptr<RecallTimeDialog> dialog_;
    std::vector<ProviderSubscription> subscriptions_;
    sigc::connection pending_;
};

}  // namespace kestrova::settings
