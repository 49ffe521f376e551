#include "features/thought_editor/view/task_check_state.h"

#include <algorithm>
#include <memory>

#include "features/thought_editor/logic/note_edit_commands.h"

namespace kestrova::thought_editor::view {

TaskCheckState taskCheckStateOf(const Block& task) {
    if (task.isTaskCancelled()) {
        return TaskCheckState::cancelled;
    }
    return task.completed ? TaskCheckState::done : TaskCheckState::open;
}

std::string_view taskCheckLabel(TaskCheckState state) {
    switch (state) {
        case TaskCheckState::open:
            return "Task, not done";
        case TaskCheckState::done:
            return "Task, done";
        case TaskCheckState::cancelled:
            break;
    }
    return "Task, planned but not done";
}

std::vector<RequestPtr> setTaskCompletedRequests(const Block& task, bool completed) {
    auto complete = std::make_shared<ChangeTaskCompletionRequest>();
    complete->nodeId = task.id;
    complete->completed = completed;
    std::vector<RequestPtr> requests{complete};
    if (completed && task.isTaskCancelled()) {
        auto lift = std::make_shared<ChangeTaskCancellationRequest>();
        lift->nodeId = task.id;
        lift->cancelled = false;
        requests.push_back(lift);
    }
    return requests;
}

std::vector<RequestPtr> setTaskCancelledRequests(const Block& task, bool cancelled) {
    auto request = std::make_shared<ChangeTaskCancellationRequest>();
    request->nodeId = task.id;
    request->cancelled = cancelled;
    return {request};
}

std::vector<CheckMarkPoint> taskCheckMarkPath(double d, double w, double h) {
    if (d <= 0) {
        return {};
    }
    const CheckMarkPoint p1{0.26 * w, 0.53 * h};
    const CheckMarkPoint p2{0.43 * w, 0.71 * h};
    const CheckMarkPoint p3{0.76 * w, 0.32 * h};
    auto lerp = [](CheckMarkPoint a, CheckMarkPoint b, double t) {
        return CheckMarkPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    const double first = std::clamp(d / 0.45, 0.0, 1.0);
    std::vector<CheckMarkPoint> path{p1, lerp(p1, p2, first)};
    if (d > 0.45) {
        path.push_back(lerp(p2, p3, std::clamp((d - 0.45) / 0.55, 0.0, 1.0)));
    }
    return path;
}

std::pair<double, double> taskCancelCrossFractions(double c) {
    return {std::clamp(c / 0.55, 0.0, 1.0), std::clamp((c - 0.4) / 0.6, 0.0, 1.0)};
}

}  // namespace kestrova::thought_editor::view
