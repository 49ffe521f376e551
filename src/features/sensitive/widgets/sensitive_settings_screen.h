// The page of "/sensitive-settings": the show switch and the PIN's set-up, change and removal.
// The host supplies the settings' link cards and the toast, which live in the app shell.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/state/provider_container.h"
#include "core/state/provider_subscription.h"
#include "design/widgets/max_width_box.h"
#include "design/widgets/surfaces.h"

namespace kestrova::sensitive {

struct SensitiveSettingsHost {
    std::function<std::unique_ptr<Gtk::Widget>(std::string icon, std::string title,
                                               std::string subtitle, std::function<void()>)>
        linkCard;
    std::function<void(Gtk::Widget& context, const std::string& text)> showToast;
    // The back arrow beside the title; empty: no arrow.
    std::function<void()> goBack;
};

class SensitiveSettingsScreen : public Gtk::Box {
  public:
    SensitiveSettingsScreen(ProviderContainer& container, SensitiveSettingsHost host);
    ~SensitiveSettingsScreen() override;

    Gtk::Switch& showSwitch() { return switch_; }
    Gtk::Button& backButton() { return back_; }
    // The titles of the PIN cards shown now ("Set up a PIN", or "Change PIN" and "Remove PIN").
    std::vector<std::string> pinActions() const { return actions_; }
    bool showsKeychainError() const { return keychainError_.get_visible(); }
    // What a press on a PIN card does, by its title.
    void runPinAction(const std::string& title);

  private:
    void applyAccess(bool shown);
    void applyPinState();
    void onSwitch();
    void toast(const std::string& text);

    ProviderContainer& container_;
    SensitiveSettingsHost host_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    design::AppGradientBackground background_;
    Gtk::ScrolledWindow scroller_;
    design::MaxWidthBox column_{720, 12};
    Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button back_;
    Gtk::Label title_{"Sensitive notes"};
    Gtk::Box card_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Image eye_;
    Gtk::Box switchText_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label switchTitle_{"Show sensitive notes"};
    Gtk::Label switchSubtitle_{"Hidden every time Kestrova opens, and again after 5 minutes away."};
    Gtk::Switch switch_;
    Gtk::Label pinHeading_{"PIN"};
    Gtk::ProgressBar progress_;
    Gtk::Label keychainError_{"Couldn't read the PIN from this device's keychain."};
    Gtk::Box pinCards_{Gtk::ORIENTATION_VERTICAL, 8};
    std::vector<std::unique_ptr<Gtk::Widget>> cards_;
    std::vector<std::string> actions_;
    Gtk::Label footer_{
        "The PIN stays on this device. If you forget it, reset it with your encryption password."};
    ProviderSubscription accessSub_;
    ProviderSubscription pinSub_;
    bool applying_ = false;
    bool everLoaded_ = false;
};

}  // namespace kestrova::sensitive
