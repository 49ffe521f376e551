// The processing pane as a sheet on narrow windows: a drag handle over the pane, moved by a drag
// down or to the left that closes it past the threshold (ProcessingSheetDrag) and springs back
// otherwise. The desktop shows the same pane in a popover instead.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>

#include <functional>

#include "design/motion/spring_value.h"
#include "features/home_screen/logic/processing_sheet_drag.h"

namespace kestrova::home {

class ProcessingSheet : public Gtk::Box {
  public:
    static constexpr const char* kName = "processing-sheet";
    ProcessingSheet(Gtk::Widget& pane, std::function<void()> close);

    // Feeds a drag as the gesture would (tests): movements, then the release velocity in px/s.
    void dragBy(double dx, double dy);
    void release(double vx, double vy);
    const ProcessingSheetDrag& drag() const { return drag_; }
    // Where the sheet is drawn: the drag's offsets, or the springs carrying it back after a
    // release that did not close it.
    double shownOffsetX() const;
    double shownOffsetY() const;
    bool springingBack() const { return springX_.isAnimating() || springY_.isAnimating(); }
    double entrance() const { return entrance_; }
    // Goes out (170 ms; flung along `axis` after a dismissing drag), then closes; at once under
    // reduced motion. A second request while going out does nothing.
    void closeAnimated(SheetDismissAxis axis = SheetDismissAxis::none, double velocity = 0);
    bool closing() const { return closing_; }

  private:
    void apply();
    void runFrames();
    bool onFrame();

    std::function<void()> close_;
    ProcessingSheetDrag drag_;
    Gtk::DrawingArea handle_;
    Glib::RefPtr<Gtk::GestureDrag> gesture_;
    double lastX_ = 0, lastY_ = 0;
    gint64 lastTime_ = 0;
    double vx_ = 0, vy_ = 0;
    design::SpringValue springX_;
    design::SpringValue springY_;
    double entrance_ = 1;  // rises in over 210 ms when shown
    gint64 entranceStart_ = 0;
    bool closing_ = false;
    gint64 exitStart_ = 0;
    gint64 lastFrame_ = 0;
    guint tick_ = 0;
};

}  // namespace kestrova::home
