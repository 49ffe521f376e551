// Base of the drawn views: a drawing area that redraws when the theme's drawn colours change and
// drives its animation controllers from the frame clock while it is mapped.
#pragma once

#include <gtkmm/drawingarea.h>

#include <vector>

#include "design/motion/app_motion.h"
#include "design/theme/app_theme_data.h"

namespace kestrova::design {

class DrawnView : public Gtk::DrawingArea {
  public:
    DrawnView();
    ~DrawnView() override;

  protected:
    const AppThemeData& theme() const;
    bool isDark() const { return theme().isDark(); }
    bool reducedMotion() const;

    // Controllers ticked by the frame clock; they must outlive the view's mapping.
    void addController(AnimationController& controller);
    // Starts ticking if any controller runs (call after starting one).
    void ensureTicking();
    // Re-run the motion rules (breathe and friends) when the reduced-motion setting changes.
    virtual void onMotionSettingChanged() {}
    // Enter and Space (either keypad's too) press a focused drawn button, as they do GTK's.
    static bool isPressKey(guint keyval);

    void on_map() override;
    void on_unmap() override;

  private:
    bool onFrame(const Glib::RefPtr<Gdk::FrameClock>& clock);

    std::vector<AnimationController*> controllers_;
    guint tickId_ = 0;
    gint64 lastFrame_ = 0;
    sigc::connection themeConnection_;
    sigc::connection motionConnection_;
};

}  // namespace kestrova::design
