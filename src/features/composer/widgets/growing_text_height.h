// A text view in a scrolled window that is as tall as its laid-out text, from one line up to a
// number of lines (then it scrolls); lines added or removed ease the height over 180 ms (at once
// under reduced motion).
#pragma once

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

namespace kestrova::composer {

class GrowingTextHeight {
  public:
    GrowingTextHeight(Gtk::TextView& view, Gtk::ScrolledWindow& scroller, int maxLines);
    ~GrowingTextHeight();
    GrowingTextHeight(const GrowingTextHeight&) = delete;
    GrowingTextHeight& operator=(const GrowingTextHeight&) = delete;

    // The height now and where it is heading, margins included.
    int shown() const { return shown_; }
    int target() const { return target_; }

  private:
    void schedule();
    void fit();
    void show(int height);
    void settle();
    int lineHeight();

    Gtk::TextView& view_;
    Gtk::ScrolledWindow& scroller_;
    int maxLines_;
    int shown_ = 0;
    int target_ = 0;
    guint tick_ = 0;
    sigc::connection pending_;
    sigc::connection settling_;
    std::vector<sigc::connection> handlers_;
};

}  // namespace kestrova::composer
