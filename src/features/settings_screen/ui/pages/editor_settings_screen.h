// The "Editor" settings page: the inline calculator's mode, angle unit, Shift+Enter behaviour
// and its unit and currency conversions, on one card. It shows the defaults while the settings
// load (controls disabled) and after a failed load (controls enabled).
#pragma once

#include <memory>
#include <vector>

#include "core/state/provider_subscription.h"
#include "features/settings_screen/ui/shell/settings_host.h"
#include "features/settings_screen/ui/shell/settings_page_frame.h"

namespace kestrova::settings {

class SegmentedChoice;
class SettingsSwitchRow;

class EditorSettingsScreen : public SettingsPageFrame {
  public:
    static constexpr const char* kName = "EditorSettingsScreen";
    EditorSettingsScreen(std::shared_ptr<SettingsHost> host, std::function<void()> goToSettings);
    ~EditorSettingsScreen() override;

    SegmentedChoice& modeChoice() const { return *mode_; }
    SegmentedChoice& angleChoice() const { return *angle_; }
    SegmentedChoice& shiftEnterChoice() const { return *shiftEnter_; }
    SettingsSwitchRow& unitConversion() const { return *units_; }
    SettingsSwitchRow& currencyConversion() const { return *currency_; }
    void rebuild();

  private:
    std::shared_ptr<SettingsHost> host_;
    SegmentedChoice* mode_ = nullptr;
    SegmentedChoice* angle_ = nullptr;
    SegmentedChoice* shiftEnter_ = nullptr;
    SettingsSwitchRow* units_ = nullptr;
    SettingsSwitchRow* currency_ = nullptr;
    std::vector<ProviderSubscription> subscriptions_;
    sigc::connection pending_;
};

}  // namespace kestrova::settings
