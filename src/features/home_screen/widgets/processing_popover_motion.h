// How the desktop processing popover comes in and goes out, in place of GTK's own transition: it
// slides in from 34 px to the left while it fades up from 0.7 (210 ms), and goes back the same
// way (170 ms) before the pane closes. Under reduced motion it only fades in and closes at once.
// A click outside the popover (on the dimmed screen) closes it the animated way too.
#pragma once

#include <gdkmm/rectangle.h>
#include <gtkmm/popover.h>

#include <functional>

namespace kestrova::home {

class ProcessingPopoverMotion {
  public:
    // `anchor`: the row the popover points at; `close`: ends the processing (called once, from
    // the main loop, after the way out).
    ProcessingPopoverMotion(Gtk::Popover& popover, Gdk::Rectangle anchor,
                            std::function<void()> close);
    ~ProcessingPopoverMotion();
    ProcessingPopoverMotion(const ProcessingPopoverMotion&) = delete;
    ProcessingPopoverMotion& operator=(const ProcessingPopoverMotion&) = delete;

    // Pops the popover up and runs the entrance from 0.
    void popup();
    // Runs the entrance back, then closes; at once under reduced motion. A second request while
    // going out does nothing.
    void closeAnimated();
    bool closing() const { return closing_; }
    double entrance() const { return entrance_; }
    // How far left of its place the popover stands now (px).
    double shift() const { return shift_; }

  private:
    bool onFrame();
    void apply();
    void finish();

    Gtk::Popover& popover_;
    Gdk::Rectangle anchor_;
    std::function<void()> close_;
    double entrance_ = 1;
    double shift_ = 0;
    gint64 start_ = 0;
    bool closing_ = false;
    bool closed_ = false;
    guint tick_ = 0;
    sigc::connection outsideRelease_;
};

}  // namespace kestrova::home
