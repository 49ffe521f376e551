#include <gtest/gtest.h>

#include "document/task_lines.h"
#include "edit_fixture.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;

TEST(TaskLines, TapAndLongPressCycleTheThreeStatesInOneEditEach) {
    EditFixture f({task("t")});
    auto state = [&] { return taskCheckState(*f.at(0)); };
    auto tap = [&] { f.editor.execute(taskTapRequests(*f.at(0))); };
    auto hold = [&] { f.editor.execute(taskLongPressRequests(*f.at(0))); };
    tap();
    EXPECT_EQ(state(), TaskCheckState::done);
    tap();
    EXPECT_EQ(state(), TaskCheckState::open);
    tap();
    hold();  // cancelling clears done
    EXPECT_EQ(state(), TaskCheckState::cancelled);
    EXPECT_FALSE(f.at(0)->completed);
    const auto steps = f.editor.historySize();
    tap();  // done, and the cancellation is lifted in the same edit
    EXPECT_EQ(state(), TaskCheckState::done);
    EXPECT_FALSE(f.at(0)->metadata.contains("taskCancelled"));
    EXPECT_EQ(f.editor.historySize(), steps + 1);
    hold();
    hold();  // un-cancelling leaves it open
    EXPECT_EQ(state(), TaskCheckState::open);
    EXPECT_EQ(taskCheckboxLabel(TaskCheckState::cancelled), "Task, planned but not done");
}

TEST(TaskLines, PressClassificationAndLayoutRules) {
    struct Row {
        std::int64_t micros;
        double distance;
        bool cancel;
        TaskPressOutcome outcome;
    };
    for (const auto& r : std::vector<Row>{
             {499999, 0, true, TaskPressOutcome::toggleDone},
             {500000, 0, true, TaskPressOutcome::toggleCancelled},
             {500000, 0, false, TaskPressOutcome::toggleDone},
             {10, 18.0, true, TaskPressOutcome::toggleDone},
             {10, 18.5, true, TaskPressOutcome::nothing},
             {10, std::nan(""), true, TaskPressOutcome::nothing},
         }) {
        EXPECT_EQ(classifyTaskPress(r.micros, r.distance, r.cancel), r.outcome) << r.micros;
    }
    EXPECT_DOUBLE_EQ(taskIndentWidth(16, 2), 76.8);
    EXPECT_TRUE(isRightToLeftText(AttributedText(u"\u05E9\u05DC\u05D5\u05DD")));
    EXPECT_FALSE(isRightToLeftText(AttributedText(u"abc")));
    EXPECT_FALSE(isRightToLeftText(AttributedText()));
}

}  // namespace
}  // namespace kestrova::thought_editor
