#include <gtest/gtest.h>

#include "document/task_lines.h"
#include "edit_fixture.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;

TEST(TaskLines, TapAndLongPressCycleTheThreeStatesInOneEditEach) {
    EditFixture f({task("t")});
    auto state = [&] { return taskCheckState(*f.at(0)); };
    // As the check box asks: a tap toggles done, a long press toggles cancelled.
    auto tap = [&] { f.editor.execute(taskCompletionRequests(*f.at(0), !f.at(0)->completed)); };
    auto hold = [&] {
        f.editor.execute(taskCancellationRequests(*f.at(0), !f.at(0)->isTaskCancelled()));
    };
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

TEST(TaskLines, RightToLeftByTheFirstCharacter) {
    EXPECT_TRUE(isRightToLeftText(AttributedText(u"\u05E9\u05DC\u05D5\u05DD")));
    EXPECT_FALSE(isRightToLeftText(AttributedText(u"abc")));
    EXPECT_FALSE(isRightToLeftText(AttributedText()));
}

}  // namespace
}  // namespace kestrova::thought_editor
