// The settings route's two pages: `SettingsPage`, a full page with its own app bar, below 600
// pixels; and `DesktopSettingsOverlayScreen` on wider windows, a 440-pixel drawer at the left
// middle of the window (the router draws the dimmed barrier around it and closes the route on a
// tap there). Both hold a navigator, so the pages their rows open slide in over the list, and
// going back (Alt+Left on the full page) leaves the page on top, one page as its back arrow does,
// before the route; Escape on the drawer closes it whole unless its page asks first.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <memory>

#include "design/widgets/page_back.h"
#include "features/settings_screen/ui/shell/settings_host.h"

namespace kestrova::settings {

class SettingsBody;
class SettingsNavigator;

// One step back in `navigator`: the top page's own steps or way out first; false on the list.
bool settingsStepBack(SettingsNavigator& navigator);
// Whether the top page holds work it asks about before the whole route closes; it then asks.
bool settingsAsksBeforeClosing(SettingsNavigator& navigator);

class SettingsPage : public Gtk::Box, public design::StepsBackWithin {
  public:
    static constexpr const char* kName = "SettingsPage";
    explicit SettingsPage(std::shared_ptr<SettingsHost> host);

    SettingsBody& body() { return *body_; }
    SettingsNavigator& navigator() { return *navigator_; }
    bool stepBack() override { return settingsStepBack(*navigator_); }
    bool asksBeforeClosing() override { return settingsAsksBeforeClosing(*navigator_); }

  private:
    SettingsBody* body_ = nullptr;
    SettingsNavigator* navigator_ = nullptr;
};

class DesktopSettingsOverlayScreen : public Gtk::EventBox, public design::StepsBackWithin {
  public:
    static constexpr const char* kName = "DesktopSettingsOverlayScreen";
    static constexpr int kDrawerWidth = 440;
    static constexpr int kEdgeMargin = 20;
    explicit DesktopSettingsOverlayScreen(std::shared_ptr<SettingsHost> host);
    ~DesktopSettingsOverlayScreen() override;

    SettingsBody& body() { return *body_; }
    SettingsNavigator& navigator() { return *navigator_; }
    bool stepBack() override { return settingsStepBack(*navigator_); }
    bool asksBeforeClosing() override { return settingsAsksBeforeClosing(*navigator_); }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    // Taps inside the drawer stay in it.
    bool on_button_press_event(GdkEventButton* event) override;

  private:
    std::shared_ptr<SettingsHost> host_;
    SettingsBody* body_ = nullptr;
    SettingsNavigator* navigator_ = nullptr;
    sigc::connection themeConnection_;
};

}  // namespace kestrova::settings
