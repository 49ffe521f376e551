// The "Theme" settings page: the Soft and Paper families, each light, dark or following the
// desktop ("Device"), and the background image with its opacity for the theme mode in force.
#pragma once

#include <gtkmm/filechoosernative.h>

#include <memory>
#include <vector>

#include "core/state/provider_subscription.h"
#include "features/settings_screen/models/theme_page_rules.h"
#include "features/settings_screen/ui/shell/settings_host.h"
#include "features/settings_screen/ui/shell/settings_page_frame.h"

namespace kestrova::settings {

class CustomThemeScreen : public SettingsPageFrame {
  public:
    static constexpr const char* kName = "CustomThemeScreen";
    CustomThemeScreen(std::shared_ptr<SettingsHost> host, std::function<void()> goToSettings);
    ~CustomThemeScreen() override;

    // The choice "theme-<family>-<appearance>" ("theme-paper-system"); null when not shown.
    Gtk::ToggleButton* choice(const std::string& key) const;
    bool showsBackgroundPanel() const { return panelShown_; }
    void rebuild();
    // Takes the picked file in: refused unread at the size limit, else read and stored.
    void takePickedFile(const std::string& path);

  private:
    void scheduleRebuild();
    design::AppThemeMode modeInForce() const;
    void addFamilies();
    void addBackgroundPanel(StoredThemeMode mode);
    void pickImage(StoredThemeMode mode);

    std::shared_ptr<SettingsHost> host_;
    std::vector<std::pair<std::string, Gtk::ToggleButton*>> choices_;
    std::vector<ProviderSubscription> subscriptions_;
    Glib::RefPtr<Gtk::FileChooserNative> chooser_;
    StoredThemeMode pickingFor_ = StoredThemeMode::softDark;
    int themeListener_ = 0;
    bool panelShown_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    sigc::connection pending_;
};

}  // namespace kestrova::settings
