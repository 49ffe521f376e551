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
    // For a view that scrolls itself (a long text): it takes the place of the body column, so
    // only what is on screen is laid out; a text thousands of lines long laid out whole would
    // be one window taller than the display server allows.
    void scrollOwnView(Gtk::Widget& view);  // managed
    Gtk::ScrolledWindow& scroller() { return scroller_; }

  private:
    std::string titleText_;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button back_;
    Gtk::Label title_;
    Gtk::ScrolledWindow scroller_;
    design::MaxWidthBox body_;
};

}  // namespace kestrova::settings
