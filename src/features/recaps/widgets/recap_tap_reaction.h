// RecapTapReaction: wraps one metric element of a recap card so that a tap anywhere on it
// plays the reaction (drawn: the child scaled and turned about its centre, which GTK cannot do
// to a widget itself) and calls the optional callback at once. Pointer events are only
// observed, so the child's own controls still take them; reduced motion plays nothing.
#pragma once

#include <gtkmm/eventbox.h>

#include <functional>

#include "features/recaps/models/recap_tap_motion.h"

namespace kestrova::recaps::ui {

class RecapTapReaction : public Gtk::EventBox {
  public:
    explicit RecapTapReaction(Gtk::Widget& child, std::function<void()> onTap = {});
    ~RecapTapReaction() override;

    // Restarts the reaction from its beginning, as a tap does.
    void play();
    bool playing() const { return tick_ != 0; }
    const RecapTapPose& pose() const { return pose_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    bool step(const Glib::RefPtr<Gdk::FrameClock>& clock);

    std::function<void()> onTap_;
    bool pressed_ = false;
    RecapTapPose pose_;
    guint tick_ = 0;
    gint64 startedAt_ = 0;
};

// The element wrapped in its reaction (managed).
Gtk::Widget* withTapReaction(Gtk::Widget* child, std::function<void()> onTap = {});

}  // namespace kestrova::recaps::ui
