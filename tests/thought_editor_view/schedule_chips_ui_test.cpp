// The chips row on the real page: a commitment chip toggles the status, a due chip clears the
// due date through its sheet, the chips follow the row, and "Archived" restores after asking.
#include "notes/repositories/task_metadata_repository.h"
#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

// Runs the chips row against the real page and database, with each dialog replaced by a coroutine
// that answers at once. A test taps a chip, calls settle() so the write and the row's refresh can
// finish, then reads the stored row, the toasts and the labels.
class ChipsPageTest : public PageFixture {
  protected:
    ThoughtEditorPageOptions options() {
        ThoughtEditorPageOptions o;
        o.taskMetadata = &tasks;
        o.actionToast = [this](Gtk::Widget&, const EditorToast& t) { shown.push_back(t.message); };
        // Whatever date it is handed, the sheet answers "clear", so a tap on the due chip can only
        // remove the date.
        o.askDateEdit = [](std::string, bool) -> Task<std::optional<DateEditAction>> {
            co_return DateEditAction::clear;
        };
        o.confirmRestore = []() -> Task<bool> { co_return true; };
        return o;
    }
    // Reads the chips as they are now, so it needs an open page and has to be called again after
    // each change.
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const auto& item : page->scheduleChips()->items()) {
            out.push_back(item.label);
        }
        return out;
    }
    // Initialised while the fixture object is constructed, before SetUp runs, so db must already
    // exist by then.
    notes::TaskMetadataRepository tasks{*db};
    // Toast messages in the order they came; back() is the latest.
    std::vector<std::string> shown;
};

TEST_F(ChipsPageTest, CommitmentAndDueChipsEditTheirFields) {
    notes::NewThoughtFields fields;
    fields.isTask = true;
    // The division drops the microseconds, and 3 * 3600 adds 10800 seconds: a due date three hours
    // ahead, in whole seconds.
    fields.dueDate = DateTime::fromSeconds(DateTime::now().epochMicros / 1'000'000 + 3 * 3600);
    const auto id = wait(thoughts->create("Chips\nbody", fields));
    auto& p = open(id, options());
    ASSERT_NE(p.scheduleChips(), nullptr);
    ASSERT_EQ(labels().size(), 2u);
    EXPECT_EQ(labels()[0], "Open");
    screenshot("schedule-chips");

    p.scheduleChips()->tap(ScheduleChipKind::commitment);
    settle();
    EXPECT_EQ(row(id).status, "done");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Commitment marked complete");
    // rfind with position 0 matches only at the start, so the label may carry more text after
    // "Completed".
    EXPECT_EQ(labels()[0].rfind("Completed", 0), 0u);  // the row came back and the chip followed

    p.scheduleChips()->tap(ScheduleChipKind::due);
    settle();
    EXPECT_FALSE(row(id).dueDate.has_value());
    EXPECT_EQ(shown.back(), "Commitment updated & syncing");
    EXPECT_EQ(labels().size(), 1u);
}

TEST_F(ChipsPageTest, TheReminderChipEditsTheTimeAndItsNoteTogether) {
    notes::NewThoughtFields fields;
    fields.reminderAt = DateTime::fromSeconds(DateTime::now().epochMicros / 1'000'000 + 2 * 3600);
    const auto id = wait(thoughts->create("Remind\nbody", fields));
    // Whole seconds again, as the stored time is compared for equality below.
    const DateTime later =
        DateTime::fromSeconds(DateTime::now().epochMicros / 1'000'000 + 5 * 3600);
    // The editor callback captures this by reference, so assigning it anew decides what the next
    // tap gets. An empty optional means dismissed; a ReminderEdit without a time means remove.
    std::optional<ReminderEdit> answer = ReminderEdit{later, "  bring the keys "};
    // Tells an editor that was never called from one called with an empty note.
    std::string contextShown = "unset";
    auto o = options();
    o.editReminder = [&](std::optional<DateTime>,
                         std::string context) -> Task<std::optional<ReminderEdit>> {
        contextShown = context;
        co_return answer;
    };
    auto& p = open(id, std::move(o));
    p.scheduleChips()->tap(ScheduleChipKind::reminder);
    settle();
    EXPECT_EQ(contextShown, "");
    EXPECT_EQ(row(id).reminderAt, later);
    // The spaces around the typed note are trimmed before it is stored.
    EXPECT_EQ(row(id).reminderContext, "bring the keys");
    ASSERT_FALSE(labels().empty());
    EXPECT_NE(labels().back().find(": bring the keys"), std::string::npos);

    p.scheduleChips()->tap(ScheduleChipKind::reminder);  // the editor gets the stored note
    settle();
    EXPECT_EQ(contextShown, "bring the keys");

    answer = ReminderEdit{std::nullopt, ""};  // "Remove reminder": time and note go
    p.scheduleChips()->tap(ScheduleChipKind::reminder);
    settle();
    EXPECT_FALSE(row(id).reminderAt.has_value());
    EXPECT_FALSE(row(id).reminderContext.has_value());

    answer.reset();  // dismissed: nothing is written
    p.scheduleChips()->tap(ScheduleChipKind::reminder);
    settle();
    EXPECT_FALSE(row(id).reminderAt.has_value());
}

// The note has no task, due date or reminder, so the pill stands alone and the row is empty once
// it is restored.
TEST_F(ChipsPageTest, TheArchivedPillRestoresAfterAsking) {
    const auto id = createNote("Old\nbody");
    wait(thoughts->archiveThought(id));
    auto& p = open(id, options());
    ASSERT_EQ(labels(), (std::vector<std::string>{"Archived"}));
    p.scheduleChips()->tapArchived();
    settle();
    EXPECT_FALSE(row(id).archived);
    EXPECT_EQ(shown.back(), "Note restored to its folder");
    EXPECT_TRUE(labels().empty());
}

}  // namespace
}  // namespace kestrova::thought_editor::view
