// The drawing geometry of a task line's check box. The task rules themselves (states, labels,
// the requests of a tap and a long press) are the model's (logic/task_lines.h).
#pragma once

#include <utility>
#include <vector>

#include "document/task_lines.h"

namespace kestrova::thought_editor::view {

using thought_editor::TaskCheckState;

// Points of the check mark drawn at progress d (0..1) in a w x h box; empty at d <= 0.
struct CheckMarkPoint {
    double x = 0;
    double y = 0;
};
std::vector<CheckMarkPoint> taskCheckMarkPath(double d, double w, double h);
// The two strokes of the cancel cross at progress c: fractions of each diagonal drawn.
std::pair<double, double> taskCancelCrossFractions(double c);

}  // namespace kestrova::thought_editor::view
