// rootNavigatorKey: the key of the root navigator (debug label "root"). The app's RouterView
// attaches itself to it, and screens and prompts reach the root navigator's window through it
// (null while no router view is shown).
#pragma once

#include <gtkmm/window.h>

#include <string>

namespace kestrova {

class RouterView;

class NavigatorKey {
  public:
    explicit NavigatorKey(std::string debugLabel) : debugLabel_(std::move(debugLabel)) {}
    const std::string& debugLabel() const { return debugLabel_; }

    RouterView* currentView() const { return view_; }
    // The toplevel window of the navigator, or null when it is not shown in one.
    Gtk::Window* window() const;

    void attach(RouterView* view) { view_ = view; }
    void detach(RouterView* view) {
        if (view_ == view) {
            view_ = nullptr;
        }
    }

  private:
    std::string debugLabel_;
    RouterView* view_ = nullptr;
};

NavigatorKey& rootNavigatorKey();

}  // namespace kestrova
