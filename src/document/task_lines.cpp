/*
 * Works out what a task line shows and which edits it sends, reading the block and changing
 * nothing itself. The request builders return batches for the caller to submit, and the check
 * state puts cancellation above completion.
 */
#include "document/task_lines.h"

#include "document/note_edit_commands.h"

namespace kestrova::thought_editor {

namespace {

RequestPtr completion(const std::string& id, bool complete) {
    auto r = std::make_shared<ChangeTaskCompletionRequest>();
    r->nodeId = id;
    r->completed = complete;
    return r;
}

RequestPtr cancellation(const std::string& id, bool cancelled) {
    auto r = std::make_shared<ChangeTaskCancellationRequest>();
    r->nodeId = id;
    r->cancelled = cancelled;
    return r;
}

}  // namespace

TaskCheckState taskCheckState(const Block& task) {
    // Cancellation is tested first, so a task that is both completed and cancelled shows as
    // cancelled.
    if (task.isTaskCancelled()) {
        return TaskCheckState::cancelled;
    }
    return task.completed ? TaskCheckState::done : TaskCheckState::open;
}

std::string taskCheckboxLabel(TaskCheckState state) {
    switch (state) {
        case TaskCheckState::open:
            return "Task, not done";
        case TaskCheckState::done:
            return "Task, done";
        case TaskCheckState::cancelled:
            return "Task, planned but not done";
    }
    return {};
}

std::vector<RequestPtr> taskCompletionRequests(const Block& task, bool complete) {
    std::vector<RequestPtr> out{completion(task.id, complete)};
    // The lift is added only if the task is cancelled now; otherwise the batch holds the
    // completion alone. Un-completing leaves a cancellation in place.
    if (complete && task.isTaskCancelled()) {
        out.push_back(cancellation(task.id, false));
    }
    return out;
}

std::vector<RequestPtr> taskCancellationRequests(const Block& task, bool cancelled) {
    return {cancellation(task.id, cancelled)};
}

bool isRightToLeftText(const AttributedText& text) {
    if (text.empty()) {
        return false;
    }
    // Only the first UTF-16 unit decides: U+05D0 falls in the first range, while a leading digit
    // or space gives false.
    const char16_t c = text.text.front();
    return (c >= 0x0591 && c <= 0x07FF) || (c >= 0xFB1D && c <= 0xFDFD) ||
           (c >= 0xFE70 && c <= 0xFEFC);
}

}  // namespace kestrova::thought_editor
