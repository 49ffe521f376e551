// The processing pane's writes: values shown at once, rolled back with a message when a write
// fails, the first reminder's notification prompt, event ends repaired, cancelled pickers
// writing nothing, and a pane that goes away while its write runs.
#include "features/home_screen/services/processing_pane_controller.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/async/completer.h"
#include "core/async/run_until_complete.h"
#include "support/drain_tasks.h"

namespace kestrova::notes {
namespace {

const DateTime kNow = DateTime::localFrom(2026, 6, 10, 12, 0);

// Stands in for everything the controller calls outside itself and records it. The ports capture
// this object's address, so a Fake must outlive the controllers and tasks that use them.
struct Fake {
    // Read when a write runs, so a test can switch it between two calls on the same pane.
    bool fail = false;
    std::vector<ScheduleUpdate> schedules;
    std::vector<std::string> writes;
    // Answers for the date picker, taken from the front. An empty optional is a cancelled picker,
    // and so is an exhausted queue.
    std::deque<std::optional<DateTime>> picks;
    std::optional<ReminderEdit> reminder;
    int prompts = 0;
    std::vector<std::string> paneMessages;
    std::vector<std::string> rootMessages;
    std::vector<PaneRootMessage> shown;
    std::function<void()> lastAction;
    std::vector<std::pair<std::optional<std::int64_t>, bool>> opened;

    ProcessingPorts ports() {
        ProcessingPorts p;
        // Each port below keeps its own copy of write: a coroutine lambda's captures live in the
        // closure, not in the coroutine frame, and this local is gone once ports() returns.
        const auto write = [this](std::string what) -> Task<void> {
            // Recorded before the failure check, so writes lists failed attempts too.
            writes.push_back(what);
            if (fail) {
                throw std::runtime_error("disk full");
            }
            co_return;
        };
        p.updateSchedule = [this, write](std::int64_t, ScheduleUpdate u) {
            // Stored when the port is called, whether or not the write then succeeds, so an empty
            // schedules means that no update was even tried.
            schedules.push_back(u);
            return write("schedule");
        };
        p.markOpenTask = [write](std::int64_t) { return write("task"); };
        p.unmarkTask = [write](std::int64_t) { return write("untask"); };
        p.pin = [write](std::int64_t) { return write("pin"); };
        p.unpin = [write](std::int64_t) { return write("unpin"); };
        p.move = [write](std::int64_t, std::optional<std::int64_t> to) {
            return write("move " + (to ? std::to_string(*to) : std::string("home")));
        };
        p.pickDateTime = [this](std::optional<DateTime>) -> Task<std::optional<DateTime>> {
            auto next = picks.empty() ? std::nullopt : picks.front();
            if (!picks.empty()) {
                picks.pop_front();
            }
            co_return next;
        };
        p.editReminder = [this](std::optional<std::string>,
                                std::optional<DateTime>) -> Task<std::optional<ReminderEdit>> {
            // The same answer is given until the test replaces it, which lets a failed edit be
            // repeated unchanged.
            co_return reminder;
        };
        p.promptAfterFirstReminder = [this]() -> Task<void> {
            ++prompts;
            co_return;
        };
        p.paneMessage = [this](std::string text, bool) { paneMessages.push_back(text); };
        p.rootMessage = [this](PaneRootMessage message) {
            rootMessages.push_back(message.text);
            lastAction = message.action;
            // The move comes last because the text and the action are copied out of message first.
            shown.push_back(std::move(message));
        };
        p.close = []() -> Task<void> { co_return; };
        p.folderName = [](std::int64_t id) { return id == 5 ? "Garden" : "river"; };
        p.folderSensitive = [](std::int64_t id) { return id == 9; };
        p.openDestination = [this](std::optional<std::int64_t> id, bool sensitive) -> Task<void> {
            opened.emplace_back(id, sensitive);
            co_return;
        };
        return p;
    }
};

// An unpinned plain note in folder 3 with a blank reminder text; the tests measure moves and
// rollbacks against these values.
db::Thought note() {
    db::Thought t;
    t.id = 7;
    t.riverId = 3;
    t.reminderContext = "  ";
    return t;
}

TEST(ProcessingPane, FailedWritesRollBackWithTheirMessage) {
    Fake fake;
    fake.fail = true;
    ProcessingPaneController pane(note(), fake.ports());
    EXPECT_FALSE(pane.values().reminderContext.has_value());  // a blank text is none
    runUntilComplete(pane.toggleTask());
    EXPECT_FALSE(pane.values().isTask);
    EXPECT_EQ(fake.paneMessages.back(), "Unable to update task");

    // The picker has to return a date, or the toggle would end as cancelled and not reach the
    // failing write.
    fake.picks = {kNow};
    runUntilComplete(pane.toggleDue());
    EXPECT_FALSE(pane.values().dueDate.has_value());
    EXPECT_EQ(fake.paneMessages.back(), "Unable to update note");

    runUntilComplete(pane.togglePin(false));
    EXPECT_FALSE(pane.values().isPinned);
    // The busy flag has to drop on the failure path as well as the value.
    EXPECT_FALSE(pane.values().isPinBusy);
    EXPECT_EQ(fake.rootMessages.back(), "Unable to pin note");

    pane.selectDestination(5);
    runUntilComplete(pane.moveThought());
    // The failed move leaves the note's own folder at 3, although 5 was selected.
    EXPECT_EQ(pane.values().initialRiverId, 3);
    EXPECT_FALSE(pane.values().isMoving);
    EXPECT_EQ(fake.rootMessages.back(), "Unable to move note");
}

TEST(ProcessingPane, DueAndEventPickersAndClears) {
    Fake fake;
    ProcessingPaneController pane(note(), fake.ports());
    fake.picks = {std::nullopt};  // cancelled: nothing written
    runUntilComplete(pane.toggleDue());
    EXPECT_TRUE(fake.schedules.empty());
    fake.picks = {kNow};
    runUntilComplete(pane.toggleDue());
    EXPECT_EQ(pane.values().dueDate, kNow);
    EXPECT_EQ(fake.schedules.back().dueDate, kNow);
    // The queue is empty by now, so a picker would count as cancelled; the clear shows that a set
    // due date is removed without asking.
    runUntilComplete(pane.toggleDue());
    EXPECT_TRUE(fake.schedules.back().clearDueDate);

    // An end at or before the start becomes the start plus an hour.
    fake.picks = {kNow, kNow.add(std::chrono::minutes(-5))};
    runUntilComplete(pane.toggleEvent());
    EXPECT_EQ(pane.values().endDate, kNow.add(std::chrono::hours(1)));
    runUntilComplete(pane.toggleEvent());
    EXPECT_TRUE(fake.schedules.back().clearStartDate && fake.schedules.back().clearEndDate);
    EXPECT_FALSE(pane.values().startDate.has_value());
}

TEST(ProcessingPane, OnlyTheFirstStoredReminderPrompts) {
    Fake fake;
    ProcessingPaneController pane(note(), fake.ports());
    fake.reminder = ReminderEdit{false, kNow, std::string("  ")};
    fake.fail = true;  // a failed first reminder does not prompt
    // The failed write is rolled back, so no reminder is stored and the next attempt still counts
    // as the first.
    runUntilComplete(pane.editReminder());
    EXPECT_EQ(fake.prompts, 0);
    EXPECT_FALSE(pane.values().reminderAt.has_value());
    fake.fail = false;
    runUntilComplete(pane.editReminder());
    EXPECT_EQ(fake.prompts, 1);
    EXPECT_TRUE(fake.schedules.back().clearReminderContext);  // blank text stored as none
    fake.reminder = ReminderEdit{false, kNow.add(std::chrono::hours(2)), std::string("call")};
    runUntilComplete(pane.editReminder());
    EXPECT_EQ(fake.prompts, 1);  // changing a reminder does not prompt again
    EXPECT_EQ(pane.values().reminderContext, "call");
    // The leading true asks for removal, which takes the reminder's text away with its time.
    fake.reminder = ReminderEdit{true};
    runUntilComplete(pane.editReminder());
    EXPECT_TRUE(fake.schedules.back().clearReminderAt);
    EXPECT_FALSE(pane.values().reminderContext.has_value());
}

TEST(ProcessingPane, MoveWithUndoAndTheSameNoteRebuilt) {
    Fake fake;
    ProcessingPaneController pane(note(), fake.ports());
    // A move needs a destination other than the note's present folder, 3, so selecting 3 again
    // below turns it off.
    EXPECT_FALSE(pane.canMove());
    pane.selectDestination(5);
    EXPECT_TRUE(pane.canMove());
    pane.selectDestination(3);
    EXPECT_FALSE(pane.canMove());
    pane.selectDestination(12);
    runUntilComplete(pane.moveThought());
    EXPECT_EQ(fake.rootMessages.back(), "Thought moved to");
    EXPECT_EQ(fake.shown.back().tappableText, "river");  // not among the loaded folders
    EXPECT_EQ(fake.shown.back().actionLabel, "Undo");
    EXPECT_EQ(pane.values().initialRiverId, 12);
    // Nothing is drained before the next check, so Undo has to issue its write during this call,
    // back to the folder the note came from.
    fake.lastAction();
    EXPECT_EQ(fake.writes.back(), "move 3");

    // The same note rebuilt with a new due time keeps the pane's own; a pin change is followed.
    db::Thought later = note();
    later.dueDate = kNow;
    later.pinnedAt = kNow;
    pane.setThought(later);
    EXPECT_FALSE(pane.values().dueDate.has_value());
    EXPECT_TRUE(pane.values().isPinned);
}

TEST(ProcessingPane, PinMessagesCarryThePinIcon) {
    Fake fake;
    ProcessingPaneController pane(note(), fake.ports());
    runUntilComplete(pane.togglePin(false));
    ASSERT_EQ(fake.rootMessages.back(), "Thought pinned.");
    EXPECT_EQ(fake.shown.back().icon, "push_pin");
    // The argument says whether the pane sits in a sheet, not which pin state is wanted; the same
    // call therefore unpins the second time.
    runUntilComplete(pane.togglePin(false));
    ASSERT_EQ(fake.rootMessages.back(), "Thought unpinned.");
    EXPECT_EQ(fake.shown.back().icon, "push_pin_outlined");
}

// Tapping the destination in the move message opens it, saying whether it is sensitive.
TEST(ProcessingPane, TheMovedToNameOpensItsDestination) {
    struct Case {
        std::optional<std::int64_t> to;
        std::string label;
        bool sensitive;
    };
    // The cases cover no folder, a named folder and a sensitive one. "Home" cannot come from
    // folderName, which takes an id; 9 gets the fake's default name "river".
    for (const Case& c :
         {Case{std::nullopt, "Home", false}, Case{5, "Garden", false}, Case{9, "river", true}}) {
        SCOPED_TRACE(c.label);
        Fake fake;
        ProcessingPaneController pane(note(), fake.ports());
        pane.selectDestination(c.to);
        runUntilComplete(pane.moveThought());
        ASSERT_EQ(fake.shown.back().tappableText, c.label);
        // Checked first because calling an empty std::function throws.
        ASSERT_TRUE(fake.shown.back().onTappableText);
        fake.shown.back().onTappableText();
        // The tap callback returns nothing to wait on, so the opening task is run to its end
        // before its record is checked.
        kestrova::testing::drainDetachedTasks();
        ASSERT_EQ(fake.opened.size(), 1U);
        EXPECT_EQ(fake.opened.front().first, c.to);
        EXPECT_EQ(fake.opened.front().second, c.sensitive);
    }
}

TEST(ProcessingPane, InASheetPinClosesFirstAndItsErrorStillShows) {
    Fake fake;
    fake.fail = true;
    // Declared before the ports because the close port refers to it and resets it.
    std::unique_ptr<ProcessingPaneController> pane;
    ProcessingPorts ports = fake.ports();
    ports.close = [&pane]() -> Task<void> {
        pane.reset();  // the sheet goes, and the pane with it
        co_return;
    };
    pane = std::make_unique<ProcessingPaneController>(note(), ports);
    // The controller is destroyed inside its own running toggle. What follows the close, the write
    // and its error message, must therefore work without the pane's members.
    runUntilComplete(pane->togglePin(true));
    EXPECT_EQ(pane, nullptr);
    EXPECT_EQ(fake.writes.back(), "pin");
    EXPECT_EQ(fake.rootMessages.back(), "Unable to pin note");
}

TEST(ProcessingPane, APaneGoneDuringItsWriteIsLeftAlone) {
    Fake fake;
    Completer<void> gate;
    ProcessingPorts ports = fake.ports();
    // The write waits at the gate and then fails. The captured gate shares its state with the
    // test's own, and nothing captured is used after the wait, when the closure may be gone with
    // the pane.
    ports.updateSchedule = [gate](std::int64_t, ScheduleUpdate) -> Task<void> {
        auto waiting = gate.future();
        co_await std::move(waiting);
        throw std::runtime_error("disk full");
    };
    auto pane = std::make_unique<ProcessingPaneController>(note(), ports);
    fake.picks = {kNow};
    spawn(pane->toggleDue(), "test");  // runs until the write waits at the gate
    // The new date is shown while the write is still pending.
    EXPECT_EQ(pane->values().dueDate, kNow);
    // The pane must go before the gate opens, so that the failure arrives with no pane left to
    // roll back or report to.
    pane.reset();
    gate.complete();
    kestrova::testing::drainDetachedTasks();
    // The detached task has to finish despite the failure, and the message list below stays empty.
    EXPECT_EQ(runningDetachedTasks(), 0);
    EXPECT_TRUE(fake.paneMessages.empty());
}

}  // namespace
}  // namespace kestrova::notes
