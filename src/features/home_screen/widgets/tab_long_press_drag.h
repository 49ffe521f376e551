// A tab's drag for fingers and pens: a press held still for 300 ms lifts the tab into the same
// drag a mouse starts by moving with the button down. A finger's or pen's movement alone starts
// nothing, so a sideways swipe over the strip cannot lift a tab by accident.
#pragma once

#include <gtkmm/targetlist.h>
#include <gtkmm/widget.h>

#include <functional>
#include <memory>

namespace kestrova::home {

inline constexpr int kTabLongPressMillis = 300;

class TabLongPressDrag {
  public:
    // `lifted` gets the press position in `source`'s coordinates just before the drag begins.
    TabLongPressDrag(Gtk::Widget& source, Glib::RefPtr<Gtk::TargetList> targets,
                     std::function<void(double x, double y)> lifted);
    ~TabLongPressDrag();
    TabLongPressDrag(const TabLongPressDrag&) = delete;
    TabLongPressDrag& operator=(const TabLongPressDrag&) = delete;

    // A press is held (the lift may still come) or the lifted tab is being carried: the tab's
    // widget must stay until it ends.
    bool busy() const { return timer_.connected() || carried_; }

    // Whether the event comes from a finger or a pen (their drags wait for the long press).
    static bool isTouchOrPen(const GdkEvent* event);

  private:
    struct EventFree {
        void operator()(GdkEvent* event) const { gdk_event_free(event); }
    };

    bool onTouch(GdkEventTouch* event);
    void press(const GdkEvent* event, double x, double y);
    void moved(double x, double y);
    void release();
    void lift();

    Gtk::Widget& source_;
    Glib::RefPtr<Gtk::TargetList> targets_;
    std::function<void(double, double)> lifted_;
    std::unique_ptr<GdkEvent, EventFree> pressEvent_;
    double pressX_ = 0;
    double pressY_ = 0;
    bool carried_ = false;
    sigc::connection timer_;
    std::vector<sigc::connection> handlers_;
};

}  // namespace kestrova::home
