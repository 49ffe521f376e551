// The drag that dismisses the phone processing sheet: a drag locks to one axis after 10 px of
// travel, moves the sheet down or to the left with a rubber band past 260 px, and on release
// closes the sheet when the flick would carry it past 130 px, else springs it back. The spring
// animation itself belongs to the view; this holds the offsets and the decisions.
#pragma once

namespace kestrova::home {

enum class SheetDismissAxis { none, vertical, horizontal };

struct SheetRelease {
    bool close = false;
    SheetDismissAxis axis = SheetDismissAxis::none;  // the axis of the closing fling
    double velocity = 0;                             // px/s on that axis
};

class ProcessingSheetDrag {
  public:
    static constexpr double kLockDistance = 10;
    static constexpr double kMaxTravel = 260;
    static constexpr double kCloseThreshold = 130;

    void start();
    // Adds a pointer movement; the offsets follow once an axis is locked.
    void update(double dx, double dy);
    // `vx`, `vy`: the release velocity in px/s.
    SheetRelease end(double vx, double vy);
    void cancel();

    double offsetX() const { return x_; }
    double offsetY() const { return y_; }
    SheetDismissAxis axis() const { return axis_; }
    // The sheet fades a little as it is dragged away.
    double opacity() const;

    // A value past [low, high] damped like a rubber band.
    static double rubberBand(double value, double low, double high);
    // Where a flick released at `position` with `velocity` (px/s) comes to rest.
    static double projected(double position, double velocity);

  private:
    double x_ = 0, y_ = 0;
    double travelX_ = 0, travelY_ = 0;
    SheetDismissAxis axis_ = SheetDismissAxis::none;
};

}  // namespace kestrova::home
