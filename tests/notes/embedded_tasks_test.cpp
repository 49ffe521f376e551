// Checklist lines of note bodies as task-board items.
#include "notes/logic/embedded_tasks.h"

#include <gtest/gtest.h>

namespace kestrova::notes {
namespace {

db::Thought superdoc(std::int64_t id, std::string json) {
    db::Thought n;
    n.id = id;
    n.bodyFormat = "superdoc";
    n.bodyJson = std::move(json);
    return n;
}

TEST(EmbeddedTasks, LinesAreDecidedByTheOpHoldingTheLineFeed) {
    // Follow the line feeds: the first ends a plain line and gives no item, the next two give
    // items 0 and 1, "\n\n" gives the empty items 2 and 3, and the last gives item 4. Text of
    // earlier ops joins the line whose feed comes next, so "split " and "bold" become one item.
    const auto note = superdoc(42, R"({"ops":[
        {"insert":"plain line"},{"insert":"\n"},
        {"insert":"split "},{"insert":"bold","attributes":{"bold":true}},
        {"insert":"  \n","attributes":{"list":"unchecked"}},
        {"insert":"  gone"},{"insert":"\n","attributes":{"list":"checked","taskCancelled":true}},
        {"insert":"\n\n","attributes":{"list":"checked"}},
        {"insert":{"image":"x"}},
        {"insert":"text cancel"},{"insert":"\n","attributes":{"list":"unchecked","taskCancelled":"true"}}
    ]})");
    const auto items = embeddedTasksOf(note);
    ASSERT_EQ(items.size(), 5U);
    EXPECT_EQ(items[0].text, "split bold");
    EXPECT_EQ(items[0].id(), "42:0");
    EXPECT_TRUE(items[1].cancelled);
    EXPECT_EQ(items[1].text, "  gone");  // trailing white space only: the line keeps its indent
    EXPECT_EQ(items[2].text, "");
    EXPECT_EQ(items[3].index, 3);
    EXPECT_TRUE(items[3].checked);
    EXPECT_FALSE(items[4].cancelled);  // a text "true" does not cancel

    // An empty filter skips no note. Only the cancelled item 1 drops out, which leaves four of the
    // five.
    const auto listed = embeddedTasksOfRows({note}, {});
    ASSERT_EQ(listed.size(), 4U);
    EXPECT_EQ(listed[1].id(), "42:2");  // the cancelled line keeps its index

    db::Thought markdown = note;
    markdown.bodyFormat = "markdown";
    db::Thought archived = note;
    archived.archived = true;
    EXPECT_TRUE(embeddedTasksOfRows({markdown, archived}, {}).empty());
    // The callback names notes to leave out, so one that answers true for each note empties the
    // list.
    EXPECT_TRUE(embeddedTasksOfRows({note}, [](const db::Thought&) { return true; }).empty());
    EXPECT_TRUE(embeddedTasksOf(superdoc(1, "{broken")).empty());
    // JSON that parses but holds no ops gives nullopt, not an empty list.
    EXPECT_FALSE(parseEmbeddedTaskItems(note, db::Json(42)).has_value());
}

}  // namespace
}  // namespace kestrova::notes
