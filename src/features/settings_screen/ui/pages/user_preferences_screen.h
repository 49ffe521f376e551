// The "General" settings page: fun effects, the two companions and their colours, the
// friendship cards, and the "Labs" switches (header shortcuts, star map, food nutrition,
// recaps). Every control writes through the preference controllers; the page holds no state.
#pragma once

#include <memory>
#include <vector>

#include "core/state/provider_subscription.h"
#include "features/settings_screen/models/settings_preferences.h"
#include "features/settings_screen/ui/shell/settings_host.h"
#include "features/settings_screen/ui/shell/settings_page_frame.h"

namespace kestrova::settings {

class SegmentedChoice;
class SettingsSwitchRow;

// The bat colour choices, in order; "Classic" is no colour.
struct NamedColour {
    const char* name;
    std::optional<ArgbColor> colour;
};
const std::vector<NamedColour>& batColourChoices();
// The name of the first choice equal to `colour`, "Classic" for none, "Custom" otherwise.
std::string batColourName(std::optional<ArgbColor> colour);
// The companions control's segment ("Off", "Bat", "Cat", "Both") for a pair.
int companionSegment(bool batShown, bool catShown);

class UserPreferencesScreen : public SettingsPageFrame {
  public:
    static constexpr const char* kName = "UserPreferencesScreen";
    UserPreferencesScreen(std::shared_ptr<SettingsHost> host, std::function<void()> goToSettings);
    ~UserPreferencesScreen() override;

    // For tests: the switch titled `title`, the companions control; null when not shown.
    SettingsSwitchRow* switchRow(const std::string& title) const;
    SegmentedChoice* companions() const { return companions_; }
    bool showsRow(const std::string& title) const;
    void rebuild();

  private:
    void scheduleRebuild();
    void addCompanions(const UserPreferences& p, int batLevel, int catLevel);
    void addBatColour(const UserPreferences& p);
    void addCatCoat(const UserPreferences& p);

    std::shared_ptr<SettingsHost> host_;
    std::vector<SettingsSwitchRow*> switches_;
    std::vector<std::string> rowTitles_;
    SegmentedChoice* companions_ = nullptr;
    std::vector<ProviderSubscription> subscriptions_;
    sigc::connection pending_;
};

}  // namespace kestrova::settings
