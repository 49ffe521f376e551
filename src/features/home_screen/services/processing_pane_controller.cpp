/*
 * Toggles and edits update `values_` first, call `changed()`, then await the write through a port
 * and restore the saved values if it throws. The due, event and reminder changes share
 * `updateSchedule`, while task, pin and move handle their own failures. A wait may outlast the
 * controller, so the coroutines take a weak handle on `alive_` up front, with copies of what they
 * need later, and test the handle before touching members again. Pin and move can close the pane
 * before they write, so they report through `rootMessage` and not `paneMessage`.
 */
#include "features/home_screen/services/processing_pane_controller.h"

#include <chrono>

#include "core/text/whitespace.h"

namespace kestrova::notes {

// Each lambda owns a share of its repository, so the repositories live as long as any copy of
// these ports. The controller calls the pickers, the two message ports, `close` and `folderName`
// without a check, and an empty std::function throws when called, so the host must set them before
// those actions run.
ProcessingPorts repositoryProcessingWrites(std::shared_ptr<ThoughtsRepository> thoughts,
                                           std::shared_ptr<TaskMetadataRepository> tasks) {
    ProcessingPorts p;
    p.updateSchedule = [tasks](std::int64_t id, ScheduleUpdate u) {
        return tasks->updateSchedule(id, u);
    };
    p.markOpenTask = [tasks](std::int64_t id) { return tasks->markOpenTask(id); };
    p.unmarkTask = [tasks](std::int64_t id) { return tasks->unmarkTask(id); };
    p.pin = [thoughts](std::int64_t id) { return thoughts->pinThought(id); };
    p.unpin = [thoughts](std::int64_t id) { return thoughts->unpinThought(id); };
    p.move = [thoughts](std::int64_t id, std::optional<std::int64_t> to) {
        return thoughts->moveThought(id, to);
    };
    return p;
}

namespace {

// Text of only spaces counts as no text: "  call  " gives "call", while "   " gives none, which
// `editReminder` turns into a cleared context.
std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    std::string t(text::trim(*text));
    return t.empty() ? std::nullopt : std::optional<std::string>(std::move(t));
}

std::optional<DateTime> local(const std::optional<DateTime>& t) {
    return t ? std::optional<DateTime>(t->toLocal()) : std::nullopt;
}

}  // namespace

ProcessingPaneController::ProcessingPaneController(db::Thought thought, ProcessingPorts ports)
    : thought_(std::move(thought)), ports_(std::move(ports)) {
    // Reads the member, because the `thought` parameter has already been moved from.
    syncFrom(thought_);
}

ProcessingPaneController::~ProcessingPaneController() = default;

// Overwrites the values taken from the note but leaves `isMoving` and `isPinBusy` as they are. The
// two `initial` fields are the reference points: `canMove` compares the chosen folder with one,
// and `editReminder` uses the other to tell whether the note already had a reminder.
void ProcessingPaneController::syncFrom(const db::Thought& t) {
    values_.isTask = t.isTask;
    values_.taskStatus = t.status;
    values_.taskCompletedAt = local(t.completedAt);
    values_.dueDate = local(t.dueDate);
    values_.startDate = local(t.startDate);
    values_.endDate = local(t.endDate);
    values_.reminderAt = local(t.reminderAt);
    values_.reminderContext = trimmedOrNone(t.reminderContext);
    values_.initialReminderAt = local(t.reminderAt);
    values_.initialRiverId = t.riverId;
    values_.selectedRiverId = t.riverId;
    values_.isPinned = t.pinnedAt.has_value();
}

void ProcessingPaneController::changed() {
    if (changed_) {
        changed_();
    }
}

void ProcessingPaneController::setThought(const db::Thought& t) {
    if (t.id != thought_.id) {
        thought_ = t;
        syncFrom(t);
        changed();
        return;
    }
    // The pane keeps its own values for the same note; only a changed pin is followed.
    const bool pinChanged = t.pinnedAt != thought_.pinnedAt;
    // Replaced even when the pin is unchanged, so the next call compares with the latest record.
    // The comparison above is on the pin time, so a note pinned again at another time counts as
    // changed too.
    thought_ = t;
    if (pinChanged) {
        values_.isPinned = t.pinnedAt.has_value();
        changed();
    }
}

// Only the choice changes here; nothing is written until `moveThought`. None stands for Home.
void ProcessingPaneController::selectDestination(std::optional<std::int64_t> riverId) {
    values_.selectedRiverId = riverId;
    changed();
}

// Returns true only when the write succeeded. After a failure, `rollback` runs only while the
// controller lives, since the rollbacks passed in reach its members through `this`.
Task<bool> ProcessingPaneController::updateSchedule(ScheduleUpdate update,
                                                    std::function<void()> rollback) {
    const Alive alive = alive_;
    const ProcessingPorts ports = ports_;
    try {
        auto writing = ports.updateSchedule(thought_.id, std::move(update));
        co_await std::move(writing);
        co_return true;
    } catch (...) {
    }
    if (alive.expired()) {
        co_return false;
    }
    rollback();
    changed();
    ports.paneMessage("Unable to update note", true);
    co_return false;
}

Task<void> ProcessingPaneController::toggleTask() {
    const Alive alive = alive_;
    const ProcessingPorts ports = ports_;
    const bool next = !values_.isTask;
    // All three fields are saved because the toggle resets them together: a completed task whose
    // switch-off fails gets back its status and completion time, not just `isTask`.
    const bool wasTask = values_.isTask;
    const std::string status = values_.taskStatus;
    const auto completedAt = values_.taskCompletedAt;
    values_.isTask = next;
    values_.taskStatus = "open";
    values_.taskCompletedAt.reset();
    changed();
    try {
        auto writing = next ? ports.markOpenTask(thought_.id) : ports.unmarkTask(thought_.id);
        co_await std::move(writing);
    } catch (...) {
        if (!alive.expired()) {
            values_.isTask = wasTask;
            values_.taskStatus = status;
            values_.taskCompletedAt = completedAt;
            changed();
            ports.paneMessage("Unable to update task", true);
        }
    }
}

Task<void> ProcessingPaneController::toggleDue() {
    const Alive alive = alive_;
    if (!values_.dueDate) {
        auto picking = ports_.pickDateTime(std::nullopt);
        const std::optional<DateTime> picked = co_await std::move(picking);
        if (!picked || alive.expired()) {
            co_return;
        }
        values_.dueDate = *picked;
        changed();
        auto updating = updateSchedule({.dueDate = *picked}, [this] { values_.dueDate.reset(); });
        co_await std::move(updating);
        co_return;
    }
    // Copied for the rollback, as `values_.dueDate` is already empty by the time a failed write
    // needs it.
    const DateTime before = *values_.dueDate;
    values_.dueDate.reset();
    changed();
    auto updating =
        updateSchedule({.clearDueDate = true}, [this, before] { values_.dueDate = before; });
    co_await std::move(updating);
}

Task<void> ProcessingPaneController::toggleEvent() {
    const Alive alive = alive_;
    // Either date alone counts as an event, so a note with just an end date goes to the clearing
    // branch below, and a failed write restores exactly that end date.
    if (!values_.startDate && !values_.endDate) {
        auto pickingStart = ports_.pickDateTime(std::nullopt);
        const std::optional<DateTime> start = co_await std::move(pickingStart);
        if (!start || alive.expired()) {
            co_return;
        }
        auto pickingEnd = ports_.pickDateTime(start->add(std::chrono::hours(1)));
        std::optional<DateTime> end = co_await std::move(pickingEnd);
        // Neither date is set until both pickers have answered, so cancelling the second one drops
        // the chosen start as well.
        if (!end || alive.expired()) {
            co_return;
        }
        // An end at or before the start becomes one hour after it: start 14:00 with end 13:30 or
        // 14:00 gives 15:00, while 14:10 is kept.
        if (!end->isAfter(*start)) {
            end = start->add(std::chrono::hours(1));
        }
        values_.startDate = start;
        values_.endDate = end;
        changed();
        auto updating = updateSchedule({.startDate = start, .endDate = end}, [this] {
            values_.startDate.reset();
            values_.endDate.reset();
        });
        co_await std::move(updating);
        co_return;
    }
    const auto start = values_.startDate;
    const auto end = values_.endDate;
    values_.startDate.reset();
    values_.endDate.reset();
    changed();
    auto updating =
        updateSchedule({.clearStartDate = true, .clearEndDate = true}, [this, start, end] {
            values_.startDate = start;
            values_.endDate = end;
        });
    co_await std::move(updating);
}

Task<void> ProcessingPaneController::editReminder() {
    const Alive alive = alive_;
    const ProcessingPorts ports = ports_;
    auto editing = ports.editReminder(values_.reminderContext, values_.reminderAt);
    const std::optional<ReminderEdit> result = co_await std::move(editing);
    if (!result || alive.expired()) {
        co_return;
    }
    const auto beforeAt = values_.reminderAt;
    const auto beforeText = values_.reminderContext;
    const auto rollback = [this, beforeAt, beforeText] {
        values_.reminderAt = beforeAt;
        values_.reminderContext = beforeText;
    };
    // An edit without a time counts as a removal, whatever text came with it.
    if (result->removed || !result->reminderAt) {
        values_.reminderAt.reset();
        values_.reminderContext.reset();
        changed();
        auto updating = updateSchedule({.clearReminderAt = true}, rollback);
        if (co_await std::move(updating)) {
            if (!alive.expired()) {
                values_.initialReminderAt.reset();
            }
        }
        co_return;
    }
    const std::optional<std::string> text = trimmedOrNone(result->note);
    // Read before the write, since a successful save overwrites `initialReminderAt`: going from
    // none to 09:00 calls the prompt, while a later change from 09:00 to 10:00 does not.
    const bool hadReminder = values_.initialReminderAt.has_value();
    values_.reminderAt = result->reminderAt;
    values_.reminderContext = text;
    changed();
    auto updating = updateSchedule({.reminderAt = result->reminderAt,
                                    .reminderContext = text,
                                    .clearReminderContext = !text.has_value()},
                                   rollback);
    if (!co_await std::move(updating) || alive.expired()) {
        co_return;
    }
    values_.initialReminderAt = result->reminderAt;
    if (!hadReminder && ports.promptAfterFirstReminder) {
        auto prompting = ports.promptAfterFirstReminder();
        co_await std::move(prompting);
    }
}

Task<void> ProcessingPaneController::togglePin(bool presentedAsSheet) {
    // A second tap is ignored until the first write has finished; otherwise it would flip a value
    // whose outcome is still open.
    if (values_.isPinBusy) {
        co_return;
    }
    const Alive alive = alive_;
    const ProcessingPorts ports = ports_;
    const std::int64_t id = thought_.id;
    const bool wasPinned = values_.isPinned;
    values_.isPinned = !wasPinned;
    values_.isPinBusy = true;
    changed();
    // The pane may go away during this wait; the copied ports and id let the write still go ahead.
    if (presentedAsSheet) {
        auto closing = ports.close();
        co_await std::move(closing);
    }
    try {
        auto writing = wasPinned ? ports.unpin(id) : ports.pin(id);
        co_await std::move(writing);
        ports.rootMessage(wasPinned
                              ? PaneRootMessage{"Thought unpinned.", false, "push_pin_outlined"}
                              : PaneRootMessage{"Thought pinned.", false, "push_pin"});
    } catch (...) {
        if (!alive.expired()) {
            values_.isPinned = wasPinned;
        }
        ports.rootMessage({wasPinned ? "Unable to unpin note" : "Unable to pin note", true});
    }
    // Reached after success and failure alike; a busy flag left set would block every later
    // toggle.
    if (!alive.expired()) {
        values_.isPinBusy = false;
        changed();
    }
}

Task<void> ProcessingPaneController::moveThought() {
    if (!canMove()) {
        co_return;
    }
    const Alive alive = alive_;
    const ProcessingPorts ports = ports_;
    const std::int64_t id = thought_.id;
    // Both ends are copied before the first wait, so a later `selectDestination` cannot redirect
    // this move or its undo.
    const std::optional<std::int64_t> origin = values_.initialRiverId;
    const std::optional<std::int64_t> destination = values_.selectedRiverId;
    const std::string label = destination ? ports.folderName(*destination) : "Home";
    // Judged now, with the folders of the moment: the message may be tapped after they changed.
    const bool sensitive =
        destination && ports.folderSensitive && ports.folderSensitive(*destination);
    // The list hears of the move before the pane closes and the write starts, which is why the
    // failure path has to call `moveTeleportCleared`.
    if (ports.moveAnimationStarted) {
        ports.moveAnimationStarted(id, false);
    }
    values_.isMoving = true;
    changed();
    auto closing = ports.close();
    co_await std::move(closing);
    try {
        auto writing = ports.move(id, destination);
        co_await std::move(writing);
    } catch (...) {
        if (ports.moveTeleportCleared) {
            ports.moveTeleportCleared(id);
        }
        ports.rootMessage({"Unable to move note", true});
        if (!alive.expired()) {
            values_.isMoving = false;
            changed();
        }
        co_return;
    }
    if (!alive.expired()) {
        // The destination becomes the new reference for `canMove`: after a move from folder 3 to 7
        // both fields hold 7, so the same move is refused. After a failure they stay 3 and 7, and
        // the move can be tried again.
        values_.initialRiverId = destination;
        values_.isMoving = false;
        changed();
    }
    if (destination && ports.announceArrival) {
        ports.announceArrival(*destination);
    }
    PaneRootMessage moved{"Thought moved to"};
    moved.tappableText = label;
    if (ports.openDestination) {
        moved.onTappableText = [ports, destination, sensitive] {
            spawn(ports.openDestination(destination, sensitive), "open move destination");
        };
    }
    // The undo moves the note back to where it was before this move.
    moved.actionLabel = "Undo";
    // Works on copies alone and does not touch the controller, so the undo still runs after the
    // pane has gone.
    moved.action = [ports, id, origin] {
        if (ports.moveAnimationStarted) {
            ports.moveAnimationStarted(id, true);
        }
        // The ports and ids are passed as parameters because the coroutine frame keeps its own
        // copies of those. Captures would live in the lambda, a temporary that is gone once this
        // statement ends.
        spawn(
            [](ProcessingPorts ports, std::int64_t id,
               std::optional<std::int64_t> origin) -> Task<void> {
                try {
                    auto writing = ports.move(id, origin);
                    co_await std::move(writing);
                    ports.rootMessage({"Move undone"});
                } catch (...) {
                    if (ports.moveTeleportCleared) {
                        ports.moveTeleportCleared(id);
                    }
                    ports.rootMessage({"Unable to undo move", true});
                }
            }(ports, id, origin),
            "undo move");
    };
    ports.rootMessage(std::move(moved));
}

}  // namespace kestrova::notes
