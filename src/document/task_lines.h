// The rules of a task line without its drawing: the three check states, the edits a tap and a
// long press send, the press classification used while the editor has no focus, the check
// box's accessible label, and the line's direction and indent width.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/editor.h"

namespace kestrova::thought_editor {

enum class TaskCheckState { open, done, cancelled };

TaskCheckState taskCheckState(const Block& task);

// "Task, not done", "Task, done", "Task, planned but not done".
std::string taskCheckboxLabel(TaskCheckState state);

// Marking a task complete also lifts a cancellation, in the same batch: completing a cancelled
// task makes it done in one edit.
std::vector<RequestPtr> taskCompletionRequests(const Block& task, bool complete);
std::vector<RequestPtr> taskCancellationRequests(const Block& task, bool cancelled);

// Right to left when the first character is Hebrew, Arabic or their presentation forms.
bool isRightToLeftText(const AttributedText& text);

}  // namespace kestrova::thought_editor
