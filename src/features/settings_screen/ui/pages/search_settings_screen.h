// The "Search" settings page: how search works, the on-device search model's status with its
// progress, "Download now" and "Pause", the index counts, and the model's download policy.
#pragma once

#include <memory>
#include <vector>

#include "core/state/provider_subscription.h"
#include "features/settings_screen/ui/shell/settings_host.h"
#include "features/settings_screen/ui/shell/settings_page_frame.h"

namespace kestrova::settings {

class SearchSettingsScreen : public SettingsPageFrame {
  public:
    static constexpr const char* kName = "SearchSettingsScreen";
    SearchSettingsScreen(std::shared_ptr<SettingsHost> host, std::function<void()> goToSettings);
    ~SearchSettingsScreen() override;
    void rebuild();

  private:
    void scheduleRebuild();

    std::shared_ptr<SettingsHost> host_;
    std::vector<ProviderSubscription> subscriptions_;
    sigc::connection pending_;
};

}  // namespace kestrova::settings
