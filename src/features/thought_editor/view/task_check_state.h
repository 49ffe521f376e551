// The three states of a task line and the edit requests its check box sends: a tap completes
// (or reopens) the task, and completing a cancelled task also lifts the cancellation in the
// same edit; a long press cancels or un-cancels it.
#pragma once

#include <string_view>
#include <vector>

#include "features/thought_editor/logic/editor.h"

namespace kestrova::thought_editor::view {

enum class TaskCheckState { open, done, cancelled };

TaskCheckState taskCheckStateOf(const Block& task);
// The check box's accessible name.
std::string_view taskCheckLabel(TaskCheckState state);

// What the set-complete action sends for a new completed flag.
std::vector<RequestPtr> setTaskCompletedRequests(const Block& task, bool completed);
// What the set-cancelled action sends.
std::vector<RequestPtr> setTaskCancelledRequests(const Block& task, bool cancelled);

// Points of the check mark drawn at progress d (0..1) in a w x h box; empty at d <= 0.
struct CheckMarkPoint {
    double x = 0;
    double y = 0;
};
std::vector<CheckMarkPoint> taskCheckMarkPath(double d, double w, double h);
// The two strokes of the cancel cross at progress c: fractions of each diagonal drawn.
std::pair<double, double> taskCancelCrossFractions(double c);

}  // namespace kestrova::thought_editor::view
