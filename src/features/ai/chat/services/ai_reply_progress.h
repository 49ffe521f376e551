// The progress lines of a running reply as the finished reply keeps them: which lines count as
// visible, how each becomes a reasoning step, the details of "Understanding your request", and
// the cards JSON written with the reply.
#pragma once

#include <string>
#include <vector>

#include "features/ai/chat/models/ai_reasoning_step.h"
#include "features/ai/harness/tasks/ai_task_session.h"

namespace kestrova::ai {

// Pending lines never; with `showDebugDetails` false, working lines of the start, model and
// answer steps neither; lines without an activity line only when they are not the task's own
// state lines, the plan or the runtime status.
std::vector<AiProgressItem> visibleProgressItems(const std::vector<AiProgressItem>& items,
                                                 bool showDebugDetails = true);
AiReasoningStep reasoningStepOf(const AiProgressItem& item);
// The visible lines of a task session as steps; empty without a session.
std::vector<AiReasoningStep> reasoningStepsOf(const std::optional<AiTaskSession>& session);

std::string requestSummary(const std::string& prompt, bool searchesNotes, bool thinksDeeply);

}  // namespace kestrova::ai
