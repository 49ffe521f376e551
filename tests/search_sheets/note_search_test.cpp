/*
 * Runs note lookup, retrieval-backed search, the quick-open list and the note picker against a
 * test database that each test fills itself. The fixture builds a retrieval service over that
 * database and hands both to one ThoughtSearch, which the quick-open and picker tests share. Rows
 * have to be added before the query that should find them, and each asynchronous result is taken
 * through wait before an expectation reads it.
 */
#include <gtest/gtest.h>

#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/search/sheets/services/quick_open_search.h"
#include "retrieval/retrieval_test_support.h"

namespace kestrova::search {
namespace {

using retrieval::testing::addNote;
using retrieval::testing::addRiver;
using retrieval::testing::wait;

class NoteSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db = std::shared_ptr<db::AppDatabase>(retrieval::testing::openTestDatabase());
        auto repository = std::make_shared<retrieval::AiRetrievalIndexRepository>(*db, false);
        service = retrieval::AiHybridRetrievalService::create(repository);
        thoughts = std::make_shared<ThoughtSearch>(db, service);
    }

    // Keeps the order of the hits, so a test can compare ranking as well as content. An untitled
    // note shows as an empty string, and at most 10 hits come back.
    std::vector<std::string> lookupTitles(std::string query, LookupFlags flags = {}) {
        std::vector<std::string> out;
        for (const auto& h : wait(lookupThoughts(*db, std::move(query), 10, {}, flags))) {
            out.push_back(h.thought.title.value_or(""));
        }
        return out;
    }

    // The callback may run more than once for a search; a later snapshot replaces the earlier one
    // and the last is returned.
    ThoughtSearchSnapshot search(ThoughtSearchRequest request) {
        ThoughtSearchSnapshot last;
        int emitted = 0;
        wait(thoughts->search(std::move(request), [&](ThoughtSearchSnapshot s) {
            last = std::move(s);
            ++emitted;
        }));
        // A search without hits still has to emit its empty snapshot. Without this check, a search
        // that never called back would look the same as one that found nothing.
        EXPECT_GE(emitted, 1);
        return last;
    }

    // Members are destroyed in reverse order, so thoughts and service let go of their parts before
    // the fixture gives up the database.
    std::shared_ptr<db::AppDatabase> db;
    std::shared_ptr<retrieval::AiHybridRetrievalService> service;
    std::shared_ptr<ThoughtSearch> thoughts;
};

// The first title holds both keywords in another order and the second body holds the phrase "tax
// plan" itself. The third body has both words, but apart, which is not enough for a body.
TEST_F(NoteSearchTest, LookupMatchesKeywordsInTitlesAndTheWholeQueryInBodies) {
    addNote(*db, {.title = "Plan for taxes 2024", .body = "x"});
    addNote(*db, {.title = "Body match", .body = "our tax plan is here"});
    addNote(*db, {.title = "Apart", .body = "tax things and a plan"});
    auto titles = lookupTitles("Tax plan");
    EXPECT_EQ(titles.size(), 2u);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Apart"), 0);
    EXPECT_TRUE(wait(lookupThoughts(*db, "tax", 0, {}, {})).empty());
}

TEST_F(NoteSearchTest, LookupTreatsLikeWildcardsAsTextAndLowerCasesAnyScript) {
    addNote(*db, {.title = "Percent", .body = "grew 50% this year"});
    addNote(*db, {.title = "Plain", .body = "grew 500 this year"});
    EXPECT_EQ(lookupTitles("50%"), (std::vector<std::string>{"Percent"}));
    // Read as a wildcard, the underscore would match the space in "grew 50%" and "grew 500", so
    // both notes would be found.
    EXPECT_EQ(lookupTitles("w_5"), (std::vector<std::string>{}));
    // The notes use capitals outside ASCII and the queries small letters, so folding only A to Z
    // would miss them.
    addNote(*db, {.title = "Æble", .body = "frugt"});
    addNote(*db, {.title = "Notes", .body = "Møde i ØST"});
    addNote(*db, {.title = "Über alles", .body = "x"});
    EXPECT_EQ(lookupTitles("æble"), (std::vector<std::string>{"Æble"}));
    EXPECT_EQ(lookupTitles("øst"), (std::vector<std::string>{"Notes"}));
    EXPECT_EQ(lookupTitles("über"), (std::vector<std::string>{"Über alles"}));
}

TEST_F(NoteSearchTest, LookupRanksTitlesAndSinksUnmatchedSources) {
    const auto insight = addNote(*db, {.title = "Insight", .body = "", .isInsight = true});
    // The source note matches in its body just as "Plain" does, but its insight does not match. It
    // is therefore expected last with score -1, even with an updatedAt of its own.
    addNote(
        *db,
        {.title = "Other", .body = "meeting", .updatedAt = 1'800'000'000, .insightId = insight});
    addNote(*db, {.title = "Meeting notes", .body = "x"});
    addNote(*db, {.title = "Plain", .body = "meeting"});
    const auto hits = wait(lookupThoughts(*db, "meeting", 10, {}, {}));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].thought.title, "Meeting notes");
    EXPECT_EQ(hits[2].thought.title, "Other");
    EXPECT_EQ(hits[2].insightTitle, "Insight");
    EXPECT_EQ(hits[2].score, -1);
    // The empty query lists the newest visible notes.
    EXPECT_EQ(wait(lookupThoughts(*db, "  ", 10, {}, {})).size(), 4u);
}

TEST_F(NoteSearchTest, SearchUsesRetrievalAndTreatsFtsSyntaxAsText) {
    addNote(*db, {.title = "Budget review", .body = "the budget for may"});
    addNote(*db, {.title = "Star notes", .body = "a * b and NEAR( c"});
    const auto budget = search({.query = "Budget review"});
    ASSERT_EQ(budget.size(), 1u);
    ASSERT_TRUE(budget[0].matchTarget);
    // The terms are words to find in the body. "review" stands only in the title, so "budget" is
    // left alone.
    EXPECT_EQ(budget[0].matchTarget->terms, (std::vector<std::string>{"budget"}));
    // Each of these is an operator or a piece of one in full-text query syntax, and would be a
    // syntax error if passed on unquoted.
    for (const char* q : {"\"", "*", "NEAR(", "-", ":", "\"*-:"}) {
        EXPECT_NO_THROW(search({.query = q})) << q;
        EXPECT_LE(search({.query = q}).size(), 2u) << q;
    }
    const auto near = search({.query = "NEAR("});
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].thought.title, "Star notes");
    // A one-letter query goes to the lookup: no match target.
    const auto single = search({.query = "b"});
    ASSERT_FALSE(single.empty());
    EXPECT_FALSE(single[0].matchTarget);
    EXPECT_TRUE(search({.query = "budget", .limit = 0}).empty());
}

TEST_F(NoteSearchTest, ExcludedNotesNeverReturn) {
    const auto a = addNote(*db, {.title = "Garden plan", .body = "tomatoes"});
    addNote(*db, {.title = "Garden list", .body = "tomatoes"});
    const auto hits = search({.query = "tomatoes", .limit = 8, .excludeThoughtIds = {a}});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0].thought.id, a);
}

TEST_F(NoteSearchTest, QuickOpenListsFoldersFirstAndFindsMistypedTitles) {
    const auto secret = addRiver(*db, "Secret", true);
    // This folder is not sensitive itself; it is hidden because its parent is.
    addRiver(*db, "Inside secret", false, secret);
    addRiver(*db, "Work", false);
    addRiver(*db, "500 days", false);
    addNote(*db, {.title = "Quarterly planning", .body = "numbers"});
    QuickOpenSearch quick(db, thoughts);
    const auto run = [&](QuickOpenRequest r) {
        std::vector<QuickOpenResult> last;
        wait(quick.results(std::move(r), [&](std::vector<QuickOpenResult> v) { last = v; }));
        return last;
    };
    auto empty = run({.text = ""});
    ASSERT_GE(empty.size(), 3u);
    EXPECT_EQ(empty[0].title, "500 days");
    EXPECT_EQ(empty[1].title, "Work");
    EXPECT_EQ(empty[2].kind, QuickOpenKind::thought);  // the sensitive scope is hidden
    // Four folders and one note: the flag brings back both "Secret" and the folder inside it.
    EXPECT_EQ(run({.text = "", .includeSensitive = true}).size(), 5u);
    EXPECT_TRUE(run({.text = "50_"}).empty());  // the wildcard reads it, the fuzzy filter drops it
    // Each word lacks one letter, so neither is a plain substring of the title.
    auto typo = run({.text = "quartely planing"});
    ASSERT_EQ(typo.size(), 1u);
    EXPECT_EQ(typo[0].title, "Quarterly planning");
    const auto entries = quickOpenEntries(empty, {});
    // The kind is part of the entry id, so a folder and a note with the same number stay apart.
    EXPECT_EQ(entries[0].id, "river:" + std::to_string(empty[0].id));
    EXPECT_EQ(entries[0].group, "Rivers");
    EXPECT_EQ(entries.back().group, "Thoughts");
}

TEST_F(NoteSearchTest, NotePickerOffersNotesOnly) {
    const auto a = addNote(*db, {.title = "Recipe cake", .body = "flour"});
    addNote(*db, {.title = "Recipe bread", .body = "flour"});
    addRiver(*db, "Recipes", false);
    QuickOpenNotePicker picker(thoughts, [] { return false; });
    // Three titles match "recipe": one note is excluded by id and the folder is not a note, which
    // leaves the bread.
    const auto notes = wait(picker.findNotes("recipe", {a}, 8));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "Recipe bread");
}

}  // namespace
}  // namespace kestrova::search
