// The screen for a location that leads nowhere: an icon, "Page not found", the path that failed
// and a button back to the notes.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace kestrova {

class RouteNotFoundScreen : public Gtk::Box {
  public:
    // `path` is the location's path without its query; `onBack` replaces the navigation stack
    // with "/".
    RouteNotFoundScreen(const std::string& path, std::function<void()> onBack);

    const Gtk::Label& title() const { return title_; }
    const Gtk::Label& message() const { return message_; }
    Gtk::Button& backButton() { return back_; }

  private:
    Gtk::Image icon_;
    Gtk::Label title_;
    Gtk::Label message_;
    Gtk::Button back_;
    std::function<void()> onBack_;
};

}  // namespace kestrova
