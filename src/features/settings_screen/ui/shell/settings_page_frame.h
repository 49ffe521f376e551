// The frame of a settings sub-page: a header with a back arrow (tooltip "Back") and the title,
// over a scrolling body with a margin of 16. Back closes the page when its navigator can go
// back, otherwise it goes to the route "settings".
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>

#include "design/widgets/max_width_box.h"

namespace kestrova::settings {

class SettingsPageFrame : public Gtk::Box {
  public:
    SettingsPageFrame(const std::string& title, std::function<void()> goToSettings,
                      int maxWidth = 720);

    // The scrolling column the page fills (at most `maxWidth` wide, centred at the top).
    Gtk::Box& body() { return body_; }
    Gtk::Button& backButton() { return back_; }
    const std::string& title() const { return titleText_; }
    // For a body wider than the page (a notice with its own line breaks).
    void scrollHorizontally() {
        scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    }

  private:
    std::string titleText_;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button back_;
    Gtk::Label title_;
    Gtk::ScrolledWindow scroller_;
    design::MaxWidthBox body_;
};

}  // namespace kestrova::settings
