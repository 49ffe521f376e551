// The open-note context query on a real schema: the sensitive folder scope reaches sub-folders,
// deleted notes are skipped without a word, and an empty plain-text body is measured by its
// markdown.
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/ai/chat/services/ai_thought_context_service.h"

namespace kestrova::ai {
namespace {

// Checks how note entries become the ids that go along with a chat turn, at three levels: the
// service's query over an in-memory database, the turn step that merges attached and open notes
// before resolving them, and the bare walk over hand-made rows. In each case the ids keep the
// order of the entries. The boolean passed along decides whether sensitive notes are kept or left
// out, and the left-out ones come back as labels or as a notice. A database test must install the
// schema before it inserts rows, and closes the database at its end.
TEST(ThoughtContextQueryTest, SensitiveScopeDeletedNotesAndMarkdownBodies) {
    auto database = std::make_shared<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*database);
    // Each statement runs to completion before the next, so the parent update below finds its row
    // in place.
    const auto exec = [&](std::string sql) { runUntilComplete(database->customStatement(sql)); };
    exec(
        "INSERT INTO rivers (id, name, is_sensitive, created_at, updated_at) VALUES "
        "(1, 'Private', 1, 0, 0), (2, 'Inside', 0, 0, 0), (3, 'Open', 0, 0, 0)");
    // River 2 is not sensitive itself but now sits under river 1, which is. Note 11 lies in river
    // 2, so it can be held back just through its parent folder.
    exec("UPDATE rivers SET parent_river_id = 1 WHERE id = 2");
    const std::string body(7000, 'm');
    exec(
        "INSERT INTO thoughts (id, title, body, body_plaintext, river_id, is_sensitive, deleted, "
        "created_at, updated_at) VALUES "
        "(10, 'Plain', 'b', 'p', 3, 0, 0, 0, 0), "
        "(11, 'Nested', 'b', 'p', 2, 0, 0, 0, 0), "
        "(12, 'Gone', 'b', 'p', 3, 0, 1, 0, 0), "
        "(13, 'Marked', 'b', 'p', NULL, 1, 0, 0, 0), "
        "(14, '', '" +
        body + "', '', NULL, 0, 0, 0, 0)");
    const AiThoughtContextService service(database);
    const std::vector<AiThoughtContextEntry> entries = {{10, "Plain", ""},
                                                        {11, "Nested", ""},
                                                        {12, "Gone", ""},
                                                        {13, "Marked", ""},
                                                        {14, "Long", "  picked  "}};
    const auto result = runUntilComplete(service.resolve(entries, false));
    // Traced with sensitive notes off: 10 is open, 11 is held back by its folder's parent, 12 is
    // deleted and appears in neither list, 13 is held back by its own flag, and 14 is kept.
    EXPECT_EQ(result.thoughtIds, (std::vector<std::int64_t>{10, 14}));
    EXPECT_EQ(result.leftOutLabels, (std::vector<std::string>{"Nested", "Marked"}));
    const auto allowed = runUntilComplete(service.resolve(entries, true));
    // Allowing sensitive notes brings back 11 and 13 at their places in the entry order, but not
    // the deleted 12.
    EXPECT_EQ(allowed.thoughtIds, (std::vector<std::int64_t>{10, 11, 13, 14}));
    EXPECT_TRUE(allowed.leftOutLabels.empty());
    runUntilComplete(database->close());
}

TEST(ThoughtContextQueryTest, TheTurnStepAddsOpenNotesAndNamesWhatItLeftOut) {
    auto database = std::make_shared<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*database);
    // No note has a river here, so sensitivity comes from the note's own flag: 1 and 2 are
    // sensitive, 3 is not.
    runUntilComplete(database->customStatement(
        "INSERT INTO thoughts (id, title, body, body_plaintext, is_sensitive, created_at, "
        "updated_at) VALUES (1, 'A', 'b', 'p', 1, 0, 0), (2, 'B', 'b', 'p', 1, 0, 0), "
        "(3, 'C', 'b', 'p', 0, 0, 0)"));
    const AiThoughtContextService service(database);
    std::vector<std::string> notices;
    AiTurnContextStep step;
    step.manual = {{1, "A", ""}};
    step.workspace.isDesktop = true;
    step.workspace.openThoughtIds = {1, 3};
    step.notice = [&](const std::string& m) { notices.push_back(m); };
    EXPECT_EQ(turnContextEntries(step).size(), 2U);  // the attached note is not added twice
    // The merged entries are 1 and 3. Note 1 is sensitive and drops out, which leaves 3 and one
    // notice in the singular.
    EXPECT_EQ(runUntilComplete(resolveTurnContext(service, step, false)),
              std::vector<std::int64_t>{3});
    EXPECT_EQ(notices, std::vector<std::string>{"Left out a sensitive note. Turn on sensitive "
                                                "notes in chat settings to include it."});
    // The attached note 1 stays in the step, so together with the open note 2 there are now two
    // sensitive notes, and the notice changes to the plural.
    step.workspace.openThoughtIds = {2};
    runUntilComplete(resolveTurnContext(service, step, false));
    EXPECT_EQ(notices.back(),
              "Left out sensitive notes. Turn on sensitive notes in chat "
              "settings to include them.");
    // Beside no desktop editor the open notes are not context.
    step.workspace.isDesktop = false;
    EXPECT_EQ(turnContextEntries(step).size(), 1U);
    runUntilComplete(database->close());
}

TEST(ThoughtContextQueryTest, AMarkdownBodyIsCutAtItsOwnLimit) {
    // 7,000 characters of markdown count as 6,000 and "…": two such notes and a third fit.
    const std::string body(7000, 'm');
    const std::vector<AiThoughtContextEntry> entries = {
        {1, "A", ""}, {2, "B", ""}, {3, "C", ""}, {4, "D", ""}};
    const std::vector<AiThoughtContextRow> rows = {
        {1, "A", body, false}, {2, "B", body, false}, {3, "C", body, false}, {4, "D", body, false}};
    // The first two notes take 6,001 characters each, 12,002 together, instead of the 14,000 of
    // their full bodies. After the third there is no room left for note 4.
    EXPECT_EQ(AiThoughtContextService::walk(entries, rows, false).thoughtIds,
              (std::vector<std::int64_t>{1, 2, 3}));
}

}  // namespace
}  // namespace kestrova::ai
