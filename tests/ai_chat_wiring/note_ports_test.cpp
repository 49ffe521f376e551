// The controller's note ports as the app fills them: citations find a note by its local or sync
// key within the turn's sensitive scope, edit proposals read the stored note and land in the
// offers the user reviews, and notes attached by hand are resolved over the profile's notes.
#include <gtest/gtest.h>

#include "ai_reply_engine/hub_model_fixture.h"
#include "app/ai_reply_engine_notes.h"
#include "app/ai_reply_engine_wiring.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/query/sql_value.h"
#include "features/ai/chat/providers/ai_thought_edit_offers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::ai::testing {
namespace {

// Rows are written straight into the database that the container hands out, and the ports under
// test are built from that same database or container, so a note inserted here is what they look
// up.
class NotePortsTest : public ::testing::Test {
  protected:
    // Both arguments are spliced into the SQL as they stand, so text values bring their own single
    // quotes and the two lists must match in order and count. Waits for the insert and returns the
    // new row's id, which the tests use as the note's local key.
    std::int64_t note(const std::string& columns, const std::string& values) {
        return runUntilComplete(database->customInsert(
            "INSERT INTO thoughts (" + columns + ") VALUES (" + values + ")", {}, {}));
    }

    HubModelFixture fixture;
    // Must stay below `fixture`: members are initialised in declaration order, and this one reads
    // from the fixture's container.
    std::shared_ptr<db::AppDatabase> database = fixture.container().read(databaseProvider);
};

TEST_F(NotePortsTest, CitationsFindOnlyNotesTheTurnMaySee) {
    const auto plain = note("title, body, sync_id", "'Groceries', 'milk', 's-plain'");
    const auto secret = note("title, body, sync_id, is_sensitive", "'Diagnosis', 'x', 's-sens', 1");
    const auto gone = note("title, body, sync_id, deleted", "'Old', 'x', 's-gone', 1");
    // The id is not kept, because the archived note is looked up by its sync key alone.
    note("title, body, sync_id, archived", "'Shelf', 'x', 's-arch', 1");
    const auto resolve = app::citedThoughtResolver(database);
    struct Case {
        std::string key;
        bool includeSensitive;
        std::optional<std::int64_t> found;
    };
    // The flag widens the search to sensitive notes and nothing else: `secret` is found only with
    // true, while the deleted and archived notes stay unfound even then.
    const std::vector<Case> cases = {
        {std::to_string(plain), false, plain},
        {"s-plain", false, plain},
        {std::to_string(secret), false, std::nullopt},
        {"s-sens", false, std::nullopt},
        {std::to_string(secret), true, secret},
        {std::to_string(gone), true, std::nullopt},
        {"s-arch", true, std::nullopt},
        {"999", true, std::nullopt},
        // Model text is not trusted: a key never becomes part of the statement.
        {"s-plain' OR '1'='1", true, std::nullopt},
        {"", true, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto cited = runUntilComplete(resolve(c.key, c.includeSensitive));
        // Comparing optional ids lets one check cover a missing note, an unexpected one and the
        // wrong one.
        EXPECT_EQ(cited ? std::optional(cited->id) : std::nullopt, c.found)
            << c.key << " sensitive=" << c.includeSensitive;
    }
    const auto cited = runUntilComplete(resolve("s-plain", false));
    ASSERT_TRUE(cited);
    EXPECT_EQ(cited->title, "Groceries");
    EXPECT_EQ(cited->syncId, "s-plain");
    // The insert set `body` but not `body_plaintext`, so this text has to come from the body.
    EXPECT_EQ(cited->bodyPlainText, "milk");
}

TEST_F(NotePortsTest, EditProposalsReadTheNoteAndReachTheOffers) {
    // The two body columns differ on purpose: a port that mixed them up would fail the checks on
    // `markdownBody` and `plainBody` below.
    const auto id = note("title, body, body_plaintext", "'Plan', '# Plan\nstep one', 'step one'");
    const auto gone = note("title, body, deleted", "'Old', 'x', 1");
    const auto ports = app::replyEnginePorts(fixture.container(), "executor-notes");
    ASSERT_TRUE(ports.thoughtById);
    const auto read = runUntilComplete(ports.thoughtById(id));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, "Plan");
    EXPECT_EQ(read->markdownBody, "# Plan\nstep one");
    EXPECT_EQ(read->plainBody, "step one");
    // A deleted note and an id with no row give the same empty result.
    EXPECT_FALSE(runUntilComplete(ports.thoughtById(gone)));
    EXPECT_FALSE(runUntilComplete(ports.thoughtById(12345)));

    ASSERT_TRUE(ports.addEditProposal);
    ports.addEditProposal({.id = "edit-1",
                           .thoughtId = id,
                           .operation = "insertAfter",
                           .anchor = "step one",
                           .newText = "step two",
                           .summary = "Adds a step",
                           .noteTitle = "Plan"});
    // A proposal may carry just a new title; it becomes an offer without an operation.
    ports.addEditProposal({.id = "edit-2", .thoughtId = id, .newTitle = "Plan B"});
    // An operation name the app doesn't know drops the whole proposal, so three calls leave two
    // offers.
    ports.addEditProposal({.id = "edit-3", .thoughtId = id, .operation = "shred"});
    const auto offers = fixture.container().read(aiThoughtEditProposalProvider);
    // Asserted rather than expected, since the lines below index both offers.
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].id, "edit-1");
    EXPECT_EQ(offers[0].operation, AiThoughtEditOperation::insertAfter);
    EXPECT_EQ(offers[0].anchor, "step one");
    EXPECT_EQ(offers[0].text, "step two");
    EXPECT_EQ(offers[0].noteTitle, "Plan");
    EXPECT_EQ(offers[1].operation, std::nullopt);
    EXPECT_EQ(offers[1].title, "Plan B");
}

TEST_F(NotePortsTest, AttachedNotesAreResolvedWithinTheSensitiveScope) {
    const auto plain = note("title, body", "'Groceries', 'milk'");
    const auto secret = note("title, body, is_sensitive", "'Diagnosis', 'x', 1");
    const auto ports = app::replyEnginePorts(fixture.container(), "executor-context");
    ASSERT_TRUE(ports.resolveThoughtContext);
    const auto resolved = runUntilComplete(ports.resolveThoughtContext(
        {{plain, "Groceries", ""}, {secret, "Diagnosis", ""}, {4242, "Gone", ""}}, "what now"));
    // The expected result follows the profile's current sensitive access. The id 4242 has no row
    // and is left out either way; when access is hidden it isn't reported among the omitted
    // labels, which name only the sensitive note.
    if (fixture.container().read(sensitive::sensitiveAccessProvider).isHidden()) {
        EXPECT_EQ(resolved.thoughtIds, std::vector<std::int64_t>{plain});
        EXPECT_EQ(resolved.omittedSensitiveLabels, std::vector<std::string>{"Diagnosis"});
    } else {
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(resolved.thoughtIds, (std::vector<std::int64_t>{plain, secret}));
    }
    // These two ports are only checked for being set; neither is called here.
    ASSERT_TRUE(ports.cloudServiceStatus);
    EXPECT_TRUE(ports.resolveThought);
}

}  // namespace
}  // namespace kestrova::ai::testing
