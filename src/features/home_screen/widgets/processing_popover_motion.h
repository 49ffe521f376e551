// How the desktop processing popover comes in and goes out, in place of GTK's own transition: it
// slides in from 34 px to the left while it fades up from 0.7 (210 ms), and goes back the same
// way (170 ms) before the pane closes. Under reduced motion it only fades in and closes at once.
// A click outside the popover (on the dimmed screen) closes it the animated way too.
#pragma once

#include <gdkmm/rectangle.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/popover.h>

#include <functional>

namespace kestrova::home {

// Holds the popover's content and draws it scaled about its left centre while the popover comes
// in or goes out (GTK 3 cannot scale the popover itself). Input is not scaled: the scale stays
// within 2.5 % and lasts a fifth of a second.
class ProcessingMotionFrame : public Gtk::EventBox {
  public:
    ProcessingMotionFrame() { set_visible_window(false); }
    void setScale(double scale);
    double scale() const { return scale_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    double scale_ = 1;
};

class ProcessingPopoverMotion {
  public:
    // `anchor`: the row the popover points at; `close`: ends the processing (called once, from
    // the main loop, after the way out).
    // `frame`: the popover's content, scaled with the entrance (none: not scaled).
    ProcessingPopoverMotion(Gtk::Popover& popover, Gdk::Rectangle anchor,
                            std::function<void()> close, ProcessingMotionFrame* frame = nullptr);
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
    // The content's scale now (1 when it has no frame).
    double scale() const { return frame_ != nullptr ? frame_->scale() : 1; }

  private:
    bool onFrame();
    void apply();
    void finish();

    Gtk::Popover& popover_;
    ProcessingMotionFrame* frame_;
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
