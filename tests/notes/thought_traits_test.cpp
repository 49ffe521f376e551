// Labels and traits of note rows.
#include "notes/logic/thought_traits.h"

#include <gtest/gtest.h>

namespace kestrova::notes {
namespace {

// Checks the label and traits computed from note rows that are filled in by hand, without a
// database.
TEST(ThoughtTraits, LabelsAndVisibleContent) {
    db::Thought n;
    n.title = "  \n  Groceries \nmore";
    // The label is the first line of the title that is not blank, trimmed. A blank title gives way
    // to the preview, and then to a fixed word.
    EXPECT_EQ(labelText(n), "Groceries");
    n.title = " ";
    n.preview = "from preview";
    EXPECT_EQ(labelText(n), "from preview");
    n.preview.reset();
    EXPECT_EQ(labelText(n), "Untitled");

    n.body = "  - [x]  ";
    EXPECT_FALSE(hasVisibleContent(n));  // only checklist markers
    n.body = "- [ ] milk";
    EXPECT_TRUE(hasVisibleContent(n));

    db::Thought task;
    task.isTask = true;
    task.status = "done";
    task.preview = "see https://example.org";
    task.bodyFormat = "superdoc";
    task.bodyJson = R"({"ops":[{"insert":"a"},{"insert":"\n","attributes":{"list":"checked"}},)"
                    R"({"insert":{"audio":"x"}}]})";
    // The lookup names an event for any text, so an empty id below can only come from the missing
    // title.
    const ThoughtTraits t =
        traitsOf(task, [](const std::string&) { return std::string("halloween"); });
    EXPECT_TRUE(t.isDoneTask);
    EXPECT_TRUE(t.hasExternalLink);
    EXPECT_TRUE(t.hasAudio);
    EXPECT_EQ(t.tasksDone, 1);
    // Only the "a" counts, not the line end or the audio insert.
    EXPECT_EQ(t.textLength, 1);
    EXPECT_FALSE(t.festiveEventId.has_value());  // no title to name an event
}

}  // namespace
}  // namespace kestrova::notes
