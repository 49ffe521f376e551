// The slash menu's rules as tables: where "/" opens the menu, filtering and ranking, the
// highlight's wrap around and the placement around the caret.
#include <gtest/gtest.h>

#include "document/conversions.h"
#include "features/thought_editor/state/slash_menu.h"

namespace kestrova::thought_editor {
namespace {

std::vector<std::string> ids(const std::string& query) {
    std::vector<std::string> out;
    for (const auto* c : filterSlashCommands(query, slashCommands())) {
        out.push_back(c->id);
    }
    return out;
}

TEST(SlashMenu, TriggerTable) {
    struct Case {
        std::string text;
        std::size_t caret;
        std::optional<std::pair<std::size_t, std::string>> expected;
    };
    const std::vector<Case> cases = {
        {"/", 1, {{0, ""}}},          {"/h2", 3, {{0, "h2"}}},
        {"note /ta", 8, {{5, "ta"}}}, {"a/b", 3, std::nullopt},  // directly after a letter
        {"(/x", 3, std::nullopt},                                // after an opening parenthesis
        {"[/x", 3, std::nullopt},                                // after a bracket
        {"/h 2", 4, std::nullopt},                               // a space closes it
        {"/a/b", 4, std::nullopt},                               // a second slash
        {"/h", 0, std::nullopt},                                 // caret before the slash
        {"text", 4, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.caret));
        const Document doc = markdownToDocument(c.text);
        const auto id = doc.at(0)->id;
        const auto trigger = detectSlashTrigger(doc, DocumentSelection::collapsed({id, c.caret}));
        ASSERT_EQ(trigger.has_value(), c.expected.has_value());
        if (trigger) {
            EXPECT_EQ(trigger->start, c.expected->first);
            EXPECT_EQ(trigger->query, c.expected->second);
        }
    }
    const Document doc = markdownToDocument("/h");
    EXPECT_FALSE(
        detectSlashTrigger(doc, DocumentSelection{{doc.at(0)->id, 0}, {doc.at(0)->id, 2}}));
}

TEST(SlashMenu, FilterAndRankTable) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ids(""), (V{"wikilink", "h1", "h2", "h3", "h4", "h5", "h6", "quote", "code",
                          "checkbox", "divider", "table", "image", "file"}));
    EXPECT_EQ(ids("h"), (V{"h1", "h2", "h3", "h4", "h5", "h6", "checkbox", "divider", "table",
                           "image", "file"}));
    EXPECT_EQ(ids("t"), (V{"wikilink", "table", "quote", "h1", "h2", "h3", "h4", "h5", "h6",
                           "checkbox", "image", "file"}));
    EXPECT_EQ(ids("co"), (V{"code", "table"}));
    EXPECT_EQ(ids("x"), (V{"checkbox"}));
    EXPECT_EQ(ids("-"), (V{"divider"}));
    EXPECT_EQ(ids("H2"), (V{"h2"}));
    EXPECT_TRUE(ids("zzz").empty());
}

TEST(SlashMenu, HighlightWrapsAround) {
    EXPECT_EQ(wrapSlashIndex(13, +1, 14), 0);
    EXPECT_EQ(wrapSlashIndex(0, -1, 14), 13);
    EXPECT_EQ(wrapSlashIndex(3, +1, 14), 4);
    EXPECT_EQ(wrapSlashIndex(0, +1, 0), 0);
}

TEST(SlashMenu, PlacementTable) {
    const SlashMenuRoom room{800, 600, 0, 0, 0};
    // Plenty of room below: under the caret, centred on it.
    auto p = placeSlashMenu(400, 100, room, 14);
    EXPECT_TRUE(p.shown);
    EXPECT_FALSE(p.upward);
    EXPECT_DOUBLE_EQ(p.height, 240);
    EXPECT_DOUBLE_EQ(p.width, 280);
    EXPECT_DOUBLE_EQ(p.top, 124);
    EXPECT_DOUBLE_EQ(p.left, 260);
    // 40 pixels above the bottom: upward.
    p = placeSlashMenu(790, 560, room, 2);
    EXPECT_TRUE(p.upward);
    EXPECT_DOUBLE_EQ(p.height, 145);  // 2 * 64 + 16 + 1
    EXPECT_DOUBLE_EQ(p.top, 560 - 24 - 145);
    EXPECT_DOUBLE_EQ(p.left, 800 - 12 - 280);
    // One row still asks for the least height.
    EXPECT_DOUBLE_EQ(placeSlashMenu(100, 100, room, 1).height, 120);
    // Under 48 pixels on both sides: not drawn.
    EXPECT_FALSE(placeSlashMenu(100, 50, SlashMenuRoom{300, 120, 0, 0, 0}, 3).shown);
}

}  // namespace
}  // namespace kestrova::thought_editor
