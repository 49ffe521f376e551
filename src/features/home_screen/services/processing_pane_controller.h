// The state and writes of the processing pane of one note: the task, due, event, reminder and pin
// toggles and the move to another folder. Every control shows its new value at once and writes
// through the data layer; a failed write puts the previous value back and says so. The pane's
// widget supplies the pickers, the messages and closing through ports, so the rules run without a
// display. Writes that finish after the pane has gone skip the steps that need it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/gen/thoughts.h"
#include "notes/repositories/task_metadata_repository.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::notes {

// What the reminder editor gives back: a new time (with its optional text) or a removal.
struct ReminderEdit {
    bool removed = false;
    std::optional<DateTime> reminderAt{};
    std::optional<std::string> note{};
};

// A message on the app's root, so it still shows after the pane has gone.
struct PaneRootMessage {
    std::string text;
    bool isError = false;
    std::string icon{};  // by its logic name ("push_pin"); empty: the default one
    std::string tappableText{};
    std::function<void()> onTappableText{};
    std::string actionLabel{};
    std::function<void()> action{};
};

struct ProcessingPorts {
    // Writes (each fails by throwing).
    std::function<Task<void>(std::int64_t, ScheduleUpdate)> updateSchedule;
    std::function<Task<void>(std::int64_t)> markOpenTask;
    std::function<Task<void>(std::int64_t)> unmarkTask;
    std::function<Task<void>(std::int64_t)> pin;
    std::function<Task<void>(std::int64_t)> unpin;
    std::function<Task<void>(std::int64_t, std::optional<std::int64_t>)> move;
    // Pickers: none when cancelled.
    std::function<Task<std::optional<DateTime>>(std::optional<DateTime> initial)> pickDateTime;
    std::function<Task<std::optional<ReminderEdit>>(std::optional<std::string> text,
                                                    std::optional<DateTime> at)>
        editReminder;
    // The one-time notifications prompt after a note's first reminder.
    std::function<Task<void>()> promptAfterFirstReminder;
    // A message in the pane (only while it exists) and one on the app's root (also after).
    std::function<void(std::string text, bool isError)> paneMessage;
    std::function<void(PaneRootMessage)> rootMessage;
    std::function<Task<void>()> close;
    // The home list: a note starts leaving (false) or comes back (true); a move failed. Optional:
    // a host that shows no list leaves them unset.
    std::function<void(std::int64_t id, bool staysVisible)> moveAnimationStarted;
    std::function<void(std::int64_t id)> moveTeleportCleared;
    std::function<void(std::int64_t riverId)> announceArrival;
    // The name of a destination folder ("river" when it is not listed).
    std::function<std::string(std::int64_t riverId)> folderName;
    // Whether a folder lies among the sensitive ones (with their sub-folders). Optional.
    std::function<bool(std::int64_t riverId)> folderSensitive;
    // The destination named in a move's message was tapped: Home (none) or a folder, which asks
    // to show sensitive notes first when it is sensitive and they are hidden. Optional.
    std::function<Task<void>(std::optional<std::int64_t> riverId, bool sensitive)> openDestination;
};

// The ports' writes through the notes' repositories (the pickers, messages and list hooks stay
// for the pane's host to fill).
ProcessingPorts repositoryProcessingWrites(std::shared_ptr<ThoughtsRepository> thoughts,
                                           std::shared_ptr<TaskMetadataRepository> tasks);

struct ProcessingValues {
    bool isTask = false;
    std::string taskStatus = "open";
    std::optional<DateTime> taskCompletedAt{};
    std::optional<DateTime> dueDate{};
    std::optional<DateTime> startDate{};
    std::optional<DateTime> endDate{};
    std::optional<DateTime> reminderAt{};
    std::optional<std::string> reminderContext{};
    std::optional<DateTime> initialReminderAt{};
    std::optional<std::int64_t> initialRiverId{};
    std::optional<std::int64_t> selectedRiverId{};
    bool isPinned = false;
    bool isMoving = false;
    bool isPinBusy = false;
    friend bool operator==(const ProcessingValues&, const ProcessingValues&) = default;
};

class ProcessingPaneController {
  public:
    ProcessingPaneController(db::Thought thought, ProcessingPorts ports);
    ~ProcessingPaneController();
    ProcessingPaneController(const ProcessingPaneController&) = delete;
    ProcessingPaneController& operator=(const ProcessingPaneController&) = delete;

    const ProcessingValues& values() const { return values_; }
    const db::Thought& thought() const { return thought_; }
    // Called after every change of the values (the widget redraws).
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }
    // The host rebuilt the pane: another note starts afresh; the same note only follows its pin.
    void setThought(const db::Thought& thought);
    void selectDestination(std::optional<std::int64_t> riverId);
    bool canMove() const {
        return !values_.isMoving && values_.selectedRiverId != values_.initialRiverId;
    }

    Task<void> toggleTask();
    Task<void> toggleDue();
    Task<void> toggleEvent();
    Task<void> editReminder();
    Task<void> togglePin(bool presentedAsSheet);
    Task<void> moveThought();

  private:
    // Alive while the pane is: steps after a wait check it before touching the pane.
    using Alive = std::weak_ptr<bool>;
    Task<bool> updateSchedule(ScheduleUpdate update, std::function<void()> rollback);
    void syncFrom(const db::Thought& thought);
    void changed();

    db::Thought thought_;
    ProcessingPorts ports_;
    ProcessingValues values_;
    std::function<void()> changed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::notes
