// Insight relations on a fresh in-memory database: the drop of a note onto a note and its refusals,
// the undo and detach with renumbering, body cleanup and demotion, citation numbers, ingest and the
// live source counts.
#include "notes/repositories/insights_repository.h"

#include <gtest/gtest.h>

#include "db/tables/sync_metadata.h"
#include "notes/repositories/rivers_repository.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

// Gives each test a fresh database, two repositories over it and short helpers that block until
// the asynchronous calls are done. Tests set up odd states through sql() and read the outcome back
// through row().
class InsightsRepositoryTest : public ::testing::Test {
  protected:
    InsightsRepositoryTest() : db(openTestDatabase()), notes(*db), insights(*db) {}

    // The id must exist, since the optional is dereferenced without a check.
    db::Thought row(std::int64_t id) { return *wait(notes.getThoughtById(id)); }
    std::int64_t note(const std::string& title) { return wait(notes.create(title)); }
    // Naming the thoughts table as changed lets live queries on it run again; the watch checks in
    // the last test depend on that.
    void sql(const std::string& statement, std::vector<db::SqlValue> args = {}) {
        wait(db->customUpdate(statement, std::move(args), {{"thoughts"}}));
    }
    // An insight with numbered sources 1..count.
    std::vector<std::int64_t> numberedSources(std::int64_t insight, int count) {
        // Attaching comes first because a number can be given only to a note that is a source. The
        // ids return in number order, so ids[0] holds citation 1.
        std::vector<std::int64_t> ids;
        for (int n = 1; n <= count; ++n) {
            const auto id = note("source " + std::to_string(n));
            wait(insights.promoteToInsight(id, insight));
            EXPECT_EQ(wait(insights.ensureCitationNumber(id)), n);
            ids.push_back(id);
        }
        return ids;
    }

    // The database has to be declared before the repositories: members are built in this order and
    // destroyed in reverse, and both repositories are constructed from *db.
    std::unique_ptr<db::AppDatabase> db;
    ThoughtsRepository notes;
    InsightsRepository insights;
};

TEST_F(InsightsRepositoryTest, DropMakesTheTargetAnInsightAndTheNoteABackgroundSource) {
    const auto target = note("target");
    const auto source = note("source");
    const auto before = row(source);
    const auto first = wait(insights.promoteToInsight(source, target));
    EXPECT_FALSE(first.targetWasInsight);
    // The result describes the state before the drop: the target was not yet an insight, and the
    // note not yet attached.
    EXPECT_FALSE(first.alreadyAttached);

    const auto insight = row(target);
    EXPECT_TRUE(insight.isInsight);
    EXPECT_EQ(insight.version, 2);
    const auto absorbed = row(source);
    EXPECT_EQ(absorbed.insightId, target);
    // A dropped note starts as a background source, with this flag set and neither number nor
    // quote. It gets a number only through ensureCitationNumber.
    EXPECT_TRUE(absorbed.sourceQuickAbsorbed);
    EXPECT_FALSE(absorbed.sourceCitationNumber.has_value());
    EXPECT_FALSE(absorbed.sourceQuote.has_value());
    EXPECT_TRUE(absorbed.absorbedAt.has_value());
    EXPECT_EQ(absorbed.version, before.version + 1);
    // The drop counts as an edit made on this device, with version and writer moved together,
    // while the note's own text stays as it was.
    EXPECT_EQ(absorbed.lastWriterDeviceId, wait(db::getDeviceId(*db)));
    EXPECT_EQ(absorbed.body, before.body);

    const auto second = wait(insights.promoteToInsight(note("more"), target));
    EXPECT_TRUE(second.targetWasInsight);
    // Dropping the same note again is a no-op that says so.
    const auto again = wait(insights.promoteToInsight(source, target));
    EXPECT_TRUE(again.alreadyAttached);
    EXPECT_TRUE(again.targetWasInsight);
    // An unchanged version shows that the repeated drop did not write the source again.
    EXPECT_EQ(row(source).version, absorbed.version);
}

TEST_F(InsightsRepositoryTest, RefusedDropsWriteNothing) {
    const auto insight = note("insight");
    const auto other = note("other insight");
    const auto source = note("source");
    const auto plain = note("plain");
    // Two insights are needed: one that already owns the source, and another that the source is
    // then dropped on.
    wait(insights.promoteToInsight(source, insight));
    wait(insights.promoteToInsight(note("feeds other"), other));
    struct Case {
        std::int64_t source, target;
        std::string message;
    };
    const std::string s = std::to_string(source);
    // In order: the target is missing, the source is missing, the source is itself an insight, the
    // source already belongs to a different insight. The messages carry the ids, so they are built
    // from the notes made above.
    const Case cases[] = {
        {plain, 999, "Target thought 999 not found."},
        {999, plain, "Source thought 999 not found."},
        {insight, plain,
         "Source thought " + std::to_string(insight) +
             " is itself an insight; nested insights are not supported yet."},
        {source, other,
         "Source thought " + s + " is already absorbed into insight " + std::to_string(insight) +
             "; detach it first."},
    };
    for (const Case& c : cases) {
        const auto plainVersion = row(plain).version;
        // The text of the error is compared as well as its type, which a plain EXPECT_THROW would
        // not do. Reaching ADD_FAILURE means that the drop was accepted.
        try {
            wait(insights.promoteToInsight(c.source, c.target));
            ADD_FAILURE() << c.message;
        } catch (const InsightStateError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        // The plain note takes part in three of the four cases, so its version would give away a
        // write made before the refusal.
        EXPECT_EQ(row(plain).version, plainVersion) << c.message;
    }
    // Dropping a note on itself is refused with a different exception type from the state errors
    // above.
    EXPECT_THROW(wait(insights.promoteToInsight(plain, plain)), std::invalid_argument);
    EXPECT_FALSE(row(plain).isInsight);
    EXPECT_EQ(row(source).insightId, insight);
}

TEST_F(InsightsRepositoryTest, SensitiveSourceMarksTheInsightSensitive) {
    RiversRepository rivers(*db);
    const auto top = wait(rivers.createRiver("Private", 0));
    const auto sub = wait(rivers.createRiver("Sub", 0, top));
    // Only the top folder is marked. The note lies in its subfolder, so the mark has to be found
    // by going up through the parents.
    wait(rivers.updateRiverDetails(top, {"Private", 0, false, true}));
    const auto inSubFolder = wait(notes.create("filed", {.riverId = sub}));
    const auto flagged = note("flagged");
    wait(notes.setThoughtSensitive(flagged, true));

    // Both ways of being sensitive, through a folder and through the note's own flag, must reach
    // the target.
    for (const auto source : {inSubFolder, flagged}) {
        const auto target = note("target");
        wait(insights.promoteToInsight(source, target));
        EXPECT_TRUE(row(target).isSensitive);
    }
    const auto open = note("open target");
    wait(insights.promoteToInsight(note("plain"), open));
    EXPECT_FALSE(row(open).isSensitive);
    wait(notes.setThoughtSensitive(open, true));
    wait(insights.promoteToInsight(note("plain too"), open));
    EXPECT_TRUE(row(open).isSensitive);  // a plain drop never clears the flag
}

TEST_F(InsightsRepositoryTest, UndoRenumbersSiblingsCleansTheBodyAndDemotes) {
    const auto insight = note("insight");
    const auto ids = numberedSources(insight, 3);
    // Citations as the markdown writer spells a citation link; a typed [n] is the user's text.
    sql("UPDATE thoughts SET body = 'see [&#91;1&#93;](kestro-citation:1) "
        "[&#91;2&#93;](kestro-citation:2) and [&#91;3&#93;](kestro-citation:3), arr[2]', "
        "body_plaintext = 'see [1] [2] and [3], arr[2]', body_json = NULL, "
        "body_format = 'markdown' WHERE id = ?",
        {insight});

    // Source 2 leaves, so the map is 2 to nothing and 3 to 2; source 1 keeps its number.
    wait(insights.undoPromote(insight, ids[1]));
    const auto back = row(ids[1]);
    EXPECT_FALSE(back.insightId.has_value());
    // All traces of the relation are cleared together, which leaves an ordinary note that could be
    // dropped again.
    EXPECT_FALSE(back.sourceCitationNumber.has_value());
    EXPECT_FALSE(back.absorbedAt.has_value());
    EXPECT_FALSE(back.sourceQuickAbsorbed);
    EXPECT_EQ(row(ids[0]).sourceCitationNumber, 1);
    EXPECT_EQ(row(ids[2]).sourceCitationNumber, 2);
    EXPECT_EQ(row(insight).body,
              "see [&#91;1&#93;](kestro-citation:1) and [&#91;2&#93;](kestro-citation:2), arr[2]");
    // The plain text follows the markdown, and the typed arr[2] survives in both, although 2 was
    // the number removed.
    EXPECT_EQ(row(insight).bodyPlaintext, "see [1] and [2], arr[2]");
    EXPECT_TRUE(row(insight).isInsight);

    // An undo naming another insight leaves the source where it is.
    wait(insights.undoPromote(insight + 100, ids[0]));
    EXPECT_EQ(row(ids[0]).insightId, insight);

    // An unnumbered source leaves numbers and text alone.
    const auto background = note("background");
    wait(insights.promoteToInsight(background, insight));
    // Read after the drop and before the removal, so that the comparison covers the removal alone.
    const auto bodyVersion = row(insight).version;
    wait(insights.removeSource(background));
    EXPECT_EQ(row(insight).version, bodyVersion);
    EXPECT_EQ(row(ids[2]).sourceCitationNumber, 2);

    // Source 1 leaves and the remaining one moves from 2 to 1, so the insight still has a source
    // and keeps its status.
    wait(insights.removeSource(ids[0]));
    EXPECT_TRUE(row(insight).isInsight);
    wait(insights.removeSource(ids[2]));
    EXPECT_FALSE(row(insight).isInsight);  // its last source left
    // Each removal took the citation and the space before it, so "see [1] and [2]," went through
    // "see and [1]," to this.
    EXPECT_EQ(row(insight).body, "see and, arr[2]");
}

TEST_F(InsightsRepositoryTest, CitationNumbersIngestAndCounts) {
    const auto insight = note("insight");
    const auto ids = numberedSources(insight, 2);
    // Leaves a gap, with the numbers 1 and 4 in use. The next one handed out is 5, one above the
    // highest, and neither fills the gap nor follows the count of sources.
    sql("UPDATE thoughts SET source_citation_number = 4 WHERE id = ?", {ids[1]});
    const auto fresh = note("fresh");
    wait(insights.promoteToInsight(fresh, insight));
    EXPECT_EQ(wait(insights.ensureCitationNumber(fresh)), 5);
    const auto version = row(fresh).version;
    // Asking again returns the number the note already has and writes nothing, as the version
    // check below shows.
    EXPECT_EQ(wait(insights.ensureCitationNumber(fresh)), 5);
    EXPECT_EQ(row(fresh).version, version);
    // A note that belongs to no insight cannot get a number.
    EXPECT_THROW(wait(insights.ensureCitationNumber(note("loose"))), InsightStateError);

    const auto unnumbered = note("unnumbered");
    wait(insights.promoteToInsight(unnumbered, insight));
    // True means that something changed, so a second call on the same note answers false.
    EXPECT_TRUE(wait(insights.markIngested(fresh)));
    EXPECT_FALSE(wait(insights.markIngested(fresh)));
    EXPECT_FALSE(row(fresh).sourceQuickAbsorbed);
    EXPECT_TRUE(wait(insights.markIngested(unnumbered)));
    // Marking a source without a number succeeds, but it stays a background source; only the
    // numbered one above lost the flag.
    EXPECT_TRUE(row(unnumbered).sourceQuickAbsorbed);
    EXPECT_FALSE(wait(insights.markIngested(999)));

    const auto sources = wait(insights.getSources(insight));
    ASSERT_EQ(sources.size(), 4U);
    // The full order is no number, 1, 4, 5.
    EXPECT_EQ(sources[0].id, unnumbered);  // unnumbered first, then by number
    EXPECT_EQ(sources[1].id, ids[0]);
    EXPECT_EQ(sources[3].id, fresh);

    db::testing::Collected<std::vector<db::Thought>> watched(insights.watchSources(insight));
    ASSERT_TRUE(watched.waitForCount(1));
    EXPECT_EQ(watched.values.back().front().id, unnumbered);
    EXPECT_EQ(watched.values.back().size(), 4U);

    db::testing::Collected<std::map<std::int64_t, int>> counts(insights.watchSourceCounts());
    ASSERT_TRUE(counts.waitForCount(1));
    EXPECT_EQ(counts.values.back().at(insight), 4);
    // Deleting the rows by SQL leaves insight_id in place, so this shows that the live queries
    // skip deleted sources by themselves.
    sql("UPDATE thoughts SET deleted = 1 WHERE insight_id = ?", {insight});
    ASSERT_TRUE(counts.waitForCount(2));
    EXPECT_EQ(counts.values.back().count(insight), 0U);  // no entry, not 0
    // The two live queries may deliver at different moments, so the source list is waited for
    // instead of being read at once.
    EXPECT_TRUE(db::testing::pumpUntil([&] { return watched.values.back().empty(); }));
}

}  // namespace
}  // namespace kestrova::notes
