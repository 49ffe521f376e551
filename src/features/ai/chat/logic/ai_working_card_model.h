// What the working card of a running reply shows, worked out from its task session: whether it
// shows at all, the status line (with the chosen wording or the failure), the current step row,
// the earlier steps behind the history toggle, and the icon of each step's tool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/harness/tasks/ai_task_session.h"

namespace kestrova::ai {

struct AiActivityStatus {
    std::optional<std::string> text{};  // none: the wording is chosen from the elapsed time
    bool failed = false;
    bool running = false;
};

struct AiWorkingCardModel {
    bool visible = false;
    std::int64_t elapsedSeconds = 0;
    std::optional<AiActivityStatus> status;
    // The footer's row when there is no status line.
    std::optional<AiActivityLineView> currentStep;
    std::vector<AiActivityLineView> earlierSteps;
    // What the history toggle counts: every step, the current one included.
    std::size_t stepCount = 0;
};

AiWorkingCardModel workingCardModel(const std::optional<AiTaskSession>& session,
                                    const DateTime& now);

// "1 step", "3 steps".
std::string stepCountLabel(std::size_t count);

// The symbolic icon of a step's tool; a hollow dot for any other tool.
std::string_view toolIconName(std::string_view tool);

}  // namespace kestrova::ai
