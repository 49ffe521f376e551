/*
 * Follows one drag from start through update to end or cancel. Movement is only summed until an
 * axis locks; after that it shifts the offset of that axis, and end weighs the projected resting
 * place against the close threshold.
 */
#include "features/home_screen/logic/processing_sheet_drag.h"

#include <algorithm>
#include <cmath>

#include "notes/logic/note_row_helpers.h"

namespace kestrova::home {

double ProcessingSheetDrag::rubberBand(double value, double low, double high) {
    if (value > high) {
        return high + rubberBandOffset(value - high);
    }
    if (value < low) {
        return low + rubberBandOffset(value - low);
    }
    return value;
}

double ProcessingSheetDrag::projected(double position, double velocity) {
    // The factor 0.998 / 0.002 is 499, so a sheet at 40 px released at 200 px/s lands at 40 + 99.8
    // = 139.8 px, past the threshold of 130.
    return position + (velocity / 1000) * 0.998 / (1 - 0.998);
}

void ProcessingSheetDrag::start() {
    axis_ = SheetDismissAxis::none;
    travelX_ = travelY_ = 0;
}

void ProcessingSheetDrag::update(double dx, double dy) {
    if (axis_ == SheetDismissAxis::none) {
        travelX_ += dx;
        travelY_ += dy;
        if (std::hypot(travelX_, travelY_) < kLockDistance) {
            return;
        }
        // An exact diagonal counts as vertical.
        axis_ = std::abs(travelX_) > std::abs(travelY_) ? SheetDismissAxis::horizontal
                                                        : SheetDismissAxis::vertical;
        // The update that locks the axis already moves the sheet by the whole travel.
        dx = travelX_;
        dy = travelY_;
    }
    if (axis_ == SheetDismissAxis::vertical) {
        y_ = rubberBand(y_ + dy, 0, kMaxTravel);
        x_ = 0;
    } else {
        x_ = rubberBand(x_ + dx, -kMaxTravel, 0);
        y_ = 0;
    }
}

SheetRelease ProcessingSheetDrag::end(double vx, double vy) {
    // Saved before the reset because the decision below needs it. A drag that never locked matches
    // neither branch and doesn't close.
    const SheetDismissAxis axis = axis_;
    axis_ = SheetDismissAxis::none;
    SheetRelease release;
    if (axis == SheetDismissAxis::horizontal && projected(x_, vx) < -kCloseThreshold) {
        release = {true, axis, vx};
    } else if (axis == SheetDismissAxis::vertical && projected(y_, vy) > kCloseThreshold) {
        release = {true, axis, vy};
    }
    // On a close the offsets keep their last values, and start doesn't clear them either.
    if (!release.close) {
        x_ = y_ = 0;  // springs back
    }
    return release;
}

void ProcessingSheetDrag::cancel() {
    axis_ = SheetDismissAxis::none;
    x_ = y_ = 0;
}

double ProcessingSheetDrag::opacity() const {
    const double m =
        std::max(std::clamp(y_ / kMaxTravel, 0.0, 1.0), std::clamp(-x_ / kMaxTravel, 0.0, 1.0));
    // At full travel the opacity is 0.84.
    return std::clamp(1 - 0.16 * m, 0.0, 1.0);
}

}  // namespace kestrova::home
