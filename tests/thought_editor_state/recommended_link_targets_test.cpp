// The notes recommended after "[[": ranked by hot score, only live positive scores, the newer
// edit first on a tie, at most five, never an excluded note.
#include <gtest/gtest.h>

#include "features/thought_editor/services/recommended_link_targets.h"

namespace kestrova::thought_editor {
namespace {

TEST(RecommendedLinkTargets, RankingTable) {
    const DateTime now = DateTime::fromSeconds(10'000'000);
    auto note = [&](std::int64_t id, bool pinned, std::int64_t updated) {
        db::Thought t;
        t.id = id;
        t.updatedAt = DateTime::fromSeconds(updated);
        if (pinned) {
            t.pinnedAt = now;
        }
        return t;
    };
    std::vector<db::Thought> notes = {note(1, false, 5), note(2, true, 1), note(3, true, 9),
                                      note(4, false, 7), note(5, true, 2), note(6, true, 3),
                                      note(7, true, 4),  note(8, true, 8)};
    notes[3].archived = true;  // never recommended
    std::map<std::int64_t, db::ThoughtActivity> activity;
    db::ThoughtActivity busy;
    busy.thoughtId = 1;
    busy.lastEditedAt = now;  // edited now: above every pinned-only note
    activity[1] = busy;
    const auto ranked = rankLinkTargets(notes, activity, {8}, now);
    std::vector<std::int64_t> ids;
    for (const auto& n : ranked) {
        ids.push_back(n.id);
    }
    // 1 first; then the pinned ones by newer edit (8 is excluded); 4 is archived; five at most.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 3, 7, 6, 5}));
    EXPECT_TRUE(rankLinkTargets({note(9, false, 1)}, {}, {}, now).empty());  // no activity: 0
}

}  // namespace
}  // namespace kestrova::thought_editor
