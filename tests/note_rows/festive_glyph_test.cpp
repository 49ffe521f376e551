// A note listed on the context card carries the festive event its title names, so the card's
// glyph can wear the event's mark while that event is on (and only for a note, not a task).
#include <gtest/gtest.h>

#include "design/theme/app_theme_data.h"
#include "features/home_screen/providers/context_card_data.h"
#include "notes/logic/thought_visual.h"

namespace kestrova::notes {
namespace {

TEST(FestiveGlyph, ListedNotesCarryTheEventTheirTitleNames) {
    db::Thought halloween;
    halloween.id = 1;
    halloween.title = " Halloween ";
    db::Thought party = halloween;
    party.id = 2;
    party.title = "Halloween party";
    db::Thought task = halloween;
    task.id = 3;
    task.isTask = true;
    const auto entries = connectionEntriesOf({halloween, party, task});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].label.traits.festiveEventId, "halloween");
    EXPECT_FALSE(entries[1].label.traits.festiveEventId);

    const design::AppThemeData theme;
    const auto on = [&](const ConnectionEntry& e, std::optional<std::string> event) {
        return ThoughtVisual::resolve(theme, e.label.traits, true, event).festiveEventId;
    };
    EXPECT_EQ(on(entries[0], "halloween"), "halloween");
    EXPECT_FALSE(on(entries[0], std::nullopt)) << "no event on: the note's own glyph";
    EXPECT_FALSE(on(entries[0], "christmas"));
    EXPECT_FALSE(on(entries[2], "halloween")) << "a task keeps its checkbox";
}

}  // namespace
}  // namespace kestrova::notes
