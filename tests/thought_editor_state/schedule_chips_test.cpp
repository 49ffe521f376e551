// The pills and chips under the title as tables: which chips a note gets and their texts, the
// type pill, the due tone's edges, the shared time labels and the chip text cut.
#include <gtest/gtest.h>

#include "features/thought_editor/state/schedule_chips.h"

namespace kestrova::thought_editor {
namespace {

const DateTime kNow = DateTime::utcFrom(2026, 5, 4, 12, 0);

DateTime at(std::int64_t minutes) {
    return DateTime::fromMicros(kNow.epochMicros + minutes * 60'000'000, true);
}

TEST(ScheduleChips, ChipsOfANote) {
    db::Thought note;
    note.isTask = true;
    note.status = "cancelled";
    auto chips = scheduleChips(note, kNow);
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips[0].label, "Open");  // a cancelled commitment shows open
    EXPECT_EQ(chips[0].hint, "Toggle commitment (Open)");
    EXPECT_FALSE(chips[0].ticked);
    note.status = "done";
    EXPECT_EQ(scheduleChips(note, kNow)[0].label, "Done");
    note.completedAt = at(-90);
    EXPECT_EQ(scheduleChips(note, kNow)[0].label, "Completed 1h 30m ago");
    note.isTask = false;
    note.dueDate = at(-30);
    note.reminderAt = at(120);
    note.reminderContext = std::string(98, 'x');
    note.startDate = at(0);
    note.endDate = at(60);
    chips = scheduleChips(note, kNow);
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_EQ(chips[0].kind, ScheduleChipKind::due);
    EXPECT_EQ(chips[0].hint, "Set or clear due date");
    EXPECT_EQ(chips[1].label, "Reminds in 2h: " + std::string(90, 'x') + "...");
    EXPECT_EQ(chips[2].label.rfind("Starts ", 0), 0u);
    EXPECT_EQ(chips[3].hint, "Set end time");
    EXPECT_EQ(thoughtTypePill(note), "Event");
}

TEST(ScheduleChips, TonesLabelsAndCuts) {
    EXPECT_EQ(dueDateTone(at(-30), kNow), DueTone::overdue);
    EXPECT_EQ(dueDateTone(at(23 * 60 + 59), kNow), DueTone::soon);
    EXPECT_EQ(dueDateTone(at(24 * 60), kNow), DueTone::later);
    EXPECT_EQ(relativeTimeLabel("Reminds", at(0), kNow), "Reminds now");
    EXPECT_EQ(truncateChipText(std::string(97, 'a')), std::string(97, 'a'));
    EXPECT_EQ(truncateChipText(std::string(98, 'a')), std::string(90, 'a') + "...");
    EXPECT_EQ(dateSheetTexts("Due date").clearSub, "Remove the current due date");
    EXPECT_EQ(dateSheetTexts("Start time").set, "Set Start time");

    db::Thought plain;
    plain.isTask = true;
    EXPECT_EQ(thoughtTypePill(plain), std::nullopt);  // a plain task: no type pill
    plain.body = "- [x] one\n- [ ] two";
    plain.bodyFormat = "superdoc";
    plain.bodyJson = R"([{"insert":"one"},{"insert":"\n","attributes":{"list":"checked"}},)"
                     R"({"insert":"two"},{"insert":"\n","attributes":{"list":"unchecked"}}])";
    EXPECT_EQ(thoughtTypePill(plain), "Project 1/2");
    plain.startDate = kNow;  // one date: neither an event nor a project
    EXPECT_EQ(thoughtTypePill(plain), std::nullopt);
}

TEST(ScheduleChips, ReminderEditsBecomeOneScheduleWrite) {
    // Removing: only the time is cleared (the repository takes the context with it).
    const auto removed = reminderScheduleChange({std::nullopt, "kept?"});
    EXPECT_TRUE(removed.clearReminderAt);
    EXPECT_FALSE(removed.reminderAt);
    EXPECT_FALSE(removed.clearReminderContext);

    const auto withText = reminderScheduleChange({at(60), "  call Ana  "});
    EXPECT_EQ(withText.reminderAt, at(60));
    EXPECT_EQ(withText.reminderContext, "call Ana");
    EXPECT_FALSE(withText.clearReminderContext);
    EXPECT_FALSE(withText.clearReminderAt);

    const auto blank = reminderScheduleChange({at(60), " \n "});
    EXPECT_EQ(blank.reminderAt, at(60));
    EXPECT_FALSE(blank.reminderContext);
    EXPECT_TRUE(blank.clearReminderContext);
}

}  // namespace
}  // namespace kestrova::thought_editor
