// The twin editor's Discard over a real database: an insight open in a real editor state bound
// to its controller, as the twin editor's insight pane is. The opening text goes back only when
// the twin's own saves are the only writes since; a detach made meanwhile is kept.
#include <gtest/gtest.h>

#include "../thought_editor_state/editor_state_support.h"
#include "features/insights/services/insight_snapshot_restore.h"
#include "features/thought_editor/state/thought_editor_controller.h"
#include "notes/repositories/insights_repository.h"

namespace kestrova::insights {
namespace {

class TwinDiscard : public ::testing::Test, public thought_editor::testing::EditorStateFixture {
  protected:
    TwinDiscard() : insights(*db) {}

    // An insight citing two numbered sources, as the markdown writer stores citations.
    void makeInsight() {
        insight = createNote("Insight");
        for (int n = 1; n <= 2; ++n) {
            const auto id = createNote("source " + std::to_string(n));
            wait(insights.promoteToInsight(id, insight));
            EXPECT_EQ(wait(insights.ensureCitationNumber(id)), n);
            sources.push_back(id);
        }
        wait(db->customUpdate(
            "UPDATE thoughts SET body = 'one [&#91;1&#93;](kestro-citation:1) two "
            "[&#91;2&#93;](kestro-citation:2)', body_plaintext = 'one [1] two [2]', "
            "body_json = NULL, body_format = 'markdown' WHERE id = ?",
            {insight}, {{"thoughts"}}));
        settle();
    }
    // The insight pane: an editor of the insight bound to the controller, with an import saved.
    void openAndImport() {
        pane =
            std::make_unique<thought_editor::ThoughtEditorState>(insight, services(), &controller);
        pane->init();
        settle();
        snapshot = InsightSnapshot::of(row(insight));
        controller.insertAttributedText("imported ", 1);
        wait(controller.save());
        settle();
        ASSERT_NE(row(insight).body, snapshot.body);
        ASSERT_FALSE(controller.savedVersions().empty());
    }
    void TearDown() override {
        if (pane) {
            pane->dispose();
        }
        settle();
    }

    notes::InsightsRepository insights;
    std::int64_t insight = 0;
    std::vector<std::int64_t> sources;
    thought_editor::ThoughtEditorController controller;
    std::unique_ptr<thought_editor::ThoughtEditorState> pane;
    InsightSnapshot snapshot;
};

TEST_F(TwinDiscard, PutsTheOpeningTextBackWhenOnlyTheTwinWrote) {
    makeInsight();
    openAndImport();
    const auto before = row(insight);
    controller.discardLocalChanges();
    EXPECT_EQ(
        wait(restoreInsightSnapshot(*thoughts, insight, snapshot, controller.savedVersions())),
        RestoreOutcome::restored);
    const auto after = row(insight);
    EXPECT_EQ(after.body, snapshot.body);
    EXPECT_EQ(after.bodyPlaintext, "one [1] two [2]");
    EXPECT_EQ(after.bodyFormat, snapshot.bodyFormat);
    EXPECT_EQ(after.bodyJson, snapshot.bodyJson);
    EXPECT_EQ(after.version, before.version + 1);  // a synced write like any other
}

TEST_F(TwinDiscard, KeepsADetachMadeMeanwhile) {
    makeInsight();
    openAndImport();
    // Source 2 returns to its folder while the twin is open: its citation leaves the insight.
    wait(insights.removeSource(sources[1]));
    settle();
    const auto detached = row(insight);
    ASSERT_EQ(detached.body.find("kestro-citation:2"), std::string::npos);
    controller.discardLocalChanges();
    EXPECT_EQ(
        wait(restoreInsightSnapshot(*thoughts, insight, snapshot, controller.savedVersions())),
        RestoreOutcome::changedElsewhere);
    EXPECT_EQ(row(insight).body, detached.body);
    EXPECT_EQ(row(insight).version, detached.version);
}

TEST_F(TwinDiscard, NeverWritesTheEmptySnapshotOfAScreenThatDidNotLoad) {
    makeInsight();
    const auto before = row(insight);
    EXPECT_EQ(wait(restoreInsightSnapshot(*thoughts, insight, InsightSnapshot{}, {})),
              RestoreOutcome::notTaken);
    EXPECT_EQ(row(insight).body, before.body);
    EXPECT_EQ(row(insight).version, before.version);
    // A row that is gone is not brought back either.
    EXPECT_EQ(
        wait(restoreInsightSnapshot(*thoughts, insight + 100, InsightSnapshot::of(before), {})),
        RestoreOutcome::missing);
}

TEST(TwinDiscardRules, OwnSavesChainFromTheOpeningVersion) {
    struct Case {
        std::vector<std::int64_t> saves;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {{}, 5},
        {{6, 7}, 7},
        {{6, 6, 7}, 7},       // a save that stored nothing keeps the version
        {{3, 6}, 6},          // saved before the snapshot was read
        {{7}, std::nullopt},  // version 6 was someone else's
        {{6, 8}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(versionAfterOwnSaves(5, c.saves), c.expected) << c.saves.size();
    }
}

TEST(TwinDiscardRules, CloseComparesTitleAndBodyForms) {
    db::Thought row;
    row.title = "T";
    row.body = "b";
    row.bodyPlaintext = "b";
    row.bodyFormat = "superdoc";
    const auto snapshot = InsightSnapshot::of(row);
    EXPECT_FALSE(insightChangedSince(snapshot, std::nullopt));  // gone counts as unchanged
    EXPECT_FALSE(insightChangedSince(snapshot, row));
    auto emptyJson = row;
    emptyJson.bodyJson = "";
    EXPECT_FALSE(insightChangedSince(snapshot, emptyJson));  // no JSON is empty JSON
    auto retitled = row;
    retitled.title = "U";
    EXPECT_TRUE(insightChangedSince(snapshot, retitled));
    auto rewritten = row;
    rewritten.bodyJson = "[]";
    EXPECT_TRUE(insightChangedSince(snapshot, rewritten));
}

}  // namespace
}  // namespace kestrova::insights
