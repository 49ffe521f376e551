/*
 * Runs the keyword side of search against a real in-memory database, from the text sent to
 * full-text search up to the ranked hits. The fixture opens a database, builds the index
 * repository on it and the search service on that; tests add notes first and then query, since a
 * query sees what is stored at that moment. The tests cover the order in which stricter and looser
 * searches answer, which notes are hidden, and typo handling. The last two check that search still
 * works when no embeddings are available.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/keyword_query.h"
#include "features/ai/retrieval/services/search_scoring.h"
#include "retrieval_test_support.h"

namespace kestrova::retrieval {
namespace {

using namespace testing;

// Follows a query through its stages: request words such as "find my notes about" are dropped, the
// rest is quoted word by word, and a star makes a word match as a prefix.
TEST(KeywordQuery, Forms) {
    EXPECT_EQ(focusedSearchQuery("find my notes about budget planning"), "budget planning");
    EXPECT_EQ(ftsMatchQuery(queryVariant("find my notes about budget planning"), false),
              "\"budget\"* \"planning\"*");
    EXPECT_EQ(ftsTitleMatchQuery("budget planning"), "title: (\"budget\"* \"planning\"*)");
    // Only request words are left here, so dropping them would leave nothing to search; the text
    // is kept and just its spacing is tidied.
    EXPECT_EQ(queryVariant("  show   me notes "), "show me notes");
    EXPECT_EQ(ftsMatchQuery("show me notes", false), "\"show\"* \"me\"* \"notes\"*");
    // A single letter gets no star, as a one-letter prefix would match far too many words. The
    // true flag joins the words with OR instead of requiring both.
    EXPECT_EQ(ftsMatchQuery("x plan", true), "\"x\" OR \"plan\"*");
    // FTS syntax typed by the user is searched as text, never as syntax.
    EXPECT_EQ(ftsMatchQuery("\"an* NEAR(b -c title:d", false),
              "\"near\"* \"b\" \"c\" \"title\"* \"d\"");
    // Stop words alone give an empty match text, which the caller has to treat as nothing to
    // search for.
    EXPECT_EQ(ftsMatchQuery("the of", false), "");
    // More candidates are fetched than hits asked for, so that ranking has a choice: 5 is raised
    // to 32 and 25 to 100, while 150 stays 150 and is not cut down to 100.
    EXPECT_EQ(keywordCandidateCount(5), 32u);
    EXPECT_EQ(keywordCandidateCount(25), 100u);
    EXPECT_EQ(keywordCandidateCount(150), 150u);
}

// Members are built in declaration order, so the database must stay above the repository that is
// built on it, and the repository above the service. No embedding service is passed to create,
// which leaves the words as the sole source of hits.
class KeywordStageTest : public ::testing::Test {
  protected:
    std::unique_ptr<db::AppDatabase> db = openTestDatabase();
    std::shared_ptr<AiRetrievalIndexRepository> repo =
        std::make_shared<AiRetrievalIndexRepository>(*db, false);
    std::shared_ptr<AiHybridRetrievalService> service = AiHybridRetrievalService::create(repo);

    // Runs the stage to its end and keeps just the entry keys in rank order, so comparing the
    // result with a list checks the order as well as the content.
    std::vector<std::string> keys(const std::string& query, SearchVisibility flags = {},
                                  std::size_t n = 10) {
        std::vector<std::string> out;
        for (const auto& hit : wait(service->keywordStage(query, flags, n))) {
            out.push_back(hit.entryKey);
        }
        return out;
    }
    // Builds the entry key of a note from its row id: 3 becomes "thought:3".
    static std::string key(std::int64_t id) { return "thought:" + std::to_string(id); }
};

TEST_F(KeywordStageTest, FocusedQueryFindsTitleAndBody) {
    const auto a = addNote(*db, {.title = "Budget planning 2025", .body = "numbers"});
    const auto b = addNote(*db, {.title = "Other", .body = "our budget planning session"});
    addNote(*db, {.title = "Unrelated", .body = "nothing here"});
    const auto found = keys("find my notes about budget planning");
    ASSERT_EQ(found.size(), 2u);
    // Both notes hold both words; the one with them in its title has to come before the one with
    // them in its body.
    EXPECT_EQ(found[0], key(a));
    EXPECT_EQ(found[1], key(b));
    const auto hits = wait(service->keywordStage("budget planning", {}, 10));
    EXPECT_EQ(hits[0].title, "Budget planning 2025");
    // The title begins with the whole query but goes on after it, which the title score rates 0.95
    // instead of 1.0.
    EXPECT_EQ(hits[0].keywordScore, 0.95);
    EXPECT_EQ(hits[0].sourceLink, "kestrova://thought/" + std::to_string(a));
    // A body this short is its own snippet, with no cut and no dots.
    EXPECT_EQ(hits[1].snippet, "our budget planning session");
}

TEST_F(KeywordStageTest, RequestWordsOnlyAndNonAsciiCapitals) {
    const auto a = addNote(*db, {.title = "Show me", .body = "notes for the show"});
    // "show" and "me" are in the title and "notes" is only in the body, so the words of a query
    // may be spread over the fields of one note.
    EXPECT_EQ(keys("show me notes"), std::vector<std::string>{key(a)});
    const auto east = addNote(*db, {.title = "\xC3\x98stlandet", .body = "trip"});
    // The literal is split because a hex escape takes in as many hex digits as follow: the b and e
    // of "ber" would otherwise be read as part of \x9C.
    const auto uber = addNote(*db, {.title = "Essay",
                                    .body = "\xC3\x9C"
                                            "ber alles"});
    EXPECT_EQ(keys("\xC3\x98st"), std::vector<std::string>{key(east)});
    EXPECT_EQ(keys("\xC3\xBC"
                   "ber"),
              std::vector<std::string>{key(uber)});
    // Query and stored text differ in case beyond ASCII here: "ÜBER" has to find "Über", just as
    // "über" does above.
    EXPECT_EQ(keys("\xC3\x9C"
                   "BER"),
              std::vector<std::string>{key(uber)});
}

// The x has to be a word of its own, so "xylophone" does not count. The second note would still
// match an OR search through "plan", so its absence also shows that the OR fallback stays out once
// the strict search has found something.
TEST_F(KeywordStageTest, OneLetterKeywordIsExact) {
    const auto x = addNote(*db, {.title = "Plan x", .body = "x marks"});
    addNote(*db, {.title = "Plan xylophone", .body = "music"});
    EXPECT_EQ(keys("plan x"), std::vector<std::string>{key(x)});
}

// Gives notes the same word but different states, then checks which ones each set of flags lets
// through.
TEST_F(KeywordStageTest, Visibility) {
    const auto sensitiveFolder = addRiver(*db, "Private", true);
    // The inner folder is not marked sensitive itself; it inherits that from its parent. A check
    // of the note's own folder alone would let "Tulip three" through.
    const auto subFolder = addRiver(*db, "Inner", false, sensitiveFolder);
    const auto live = addNote(*db, {.title = "Tulip one", .body = "tulip"});
    const auto archived = addNote(*db, {.title = "Tulip two", .body = "tulip", .archived = true});
    const auto inSub =
        addNote(*db, {.title = "Tulip three", .body = "tulip", .riverId = subFolder});
    const auto insight = addNote(*db, {.title = "Insight", .body = "summary", .isInsight = true});
    // A note with an insightId is a source of that insight. It is listed by default and left out
    // when includeSourceThoughts is false.
    const auto source =
        addNote(*db, {.title = "Tulip four", .body = "tulip", .insightId = insight});
    const auto goneInsight = addNote(*db, {.title = "Gone", .body = "x", .deleted = true});
    // Its insight is deleted, and the note is expected under none of the flag sets below, although
    // it is neither deleted nor archived itself.
    const auto orphan =
        addNote(*db, {.title = "Tulip five", .body = "tulip", .insightId = goneInsight});
    const auto archivedInsight = addNote(*db, {.title = "Old", .body = "x", .archived = true});
    // The archived state of the insight carries over to its source: this note shows up only
    // together with archived ones.
    const auto underArchived =
        addNote(*db, {.title = "Tulip six", .body = "tulip", .insightId = archivedInsight});
    addNote(*db, {.title = "Tulip seven", .body = "tulip", .deleted = true});

    // Order is not under test here, so both sides are sorted before they are compared.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    auto expect = [&](SearchVisibility flags, std::vector<std::int64_t> ids) {
        std::vector<std::string> want;
        for (auto id : ids) {
            want.push_back(key(id));
        }
        EXPECT_EQ(sorted(keys("tulip", flags)), sorted(want))
            << flags.includeArchived << flags.includeSensitive << flags.includeSourceThoughts;
    };
    expect({}, {live, source});
    // Flags widen the result independently: archived notes come in, while the one in the sensitive
    // folder stays out.
    expect({.includeArchived = true}, {live, archived, source, underArchived});
    expect({.includeSensitive = true}, {live, inSub, source});
    expect({.includeSourceThoughts = false}, {live});
    (void)orphan;
}

TEST_F(KeywordStageTest, FuzzyThenOrFallbacks) {
    const auto typo =
        addNote(*db, {.title = "Budget review", .body = "quarterly", .updatedAt = 10});
    // This note has the newer date, so sorting by date alone would put it first; the test needs
    // the fuzzy title hit ahead of it.
    const auto orHit =
        addNote(*db, {.title = "Garden", .body = "budjet and more", .updatedAt = 20});
    // No note holds both words: the primary search is empty, the fuzzy fallback finds the
    // title and the OR search adds the body hit after it.
    const auto hits = wait(service->keywordStage("budjet reviw", {}, 10));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].entryKey, key(typo));
    // A fuzzy score being present at all tells that the hit came through the typo path and not
    // through a literal match.
    EXPECT_TRUE(hits[0].fuzzyScore.has_value());
    EXPECT_EQ(hits[1].entryKey, key(orHit));
    // One keyword: no OR search.
    EXPECT_TRUE(keys("zzzz").empty());
}

// A mistyped body word finds the notes that hold the meant word, as fuzzy hits that name it,
// with the snippet around it; a title that merely looks a little like the query stays out.
TEST_F(KeywordStageTest, MistypedBodyWordsFindTheMeantWord) {
    // No note holds the meant word: titles that only look a little like the query ("Costume
    // trade" 0.5, "Your notes stay yours" 0.43 alike) are not offered.
    addNote(*db, {.title = "Costume trade", .body = "fabric"});
    addNote(*db, {.title = "Your notes stay yours", .body = "on this device"});
    EXPECT_TRUE(keys("custrad").empty());
    // The 300 leading letters push "custard" past the length of a snippet, so one cut from the
    // start of the body would miss it.
    const auto pudding = addNote(
        *db, {.title = "Sunday lunch",
              .body = std::string(300, 'x') + " then pour the custard over the warm crumble"});
    // A near miss on purpose: "custody" is three edits from "custrad", and a word of seven letters
    // is allowed two.
    const auto custody = addNote(*db, {.title = "Other", .body = "custody papers"});
    const auto hits = wait(service->keywordStage("custrad", {}, 10));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].entryKey, key(pudding));
    EXPECT_TRUE(hits[0].fuzzyScore.has_value());
    // The typed word itself is in no note, so the keyword score stays unset; callers must check it
    // before reading it.
    EXPECT_FALSE(hits[0].keywordScore.has_value());
    EXPECT_EQ(hits[0].matchedWords, std::vector<std::string>{"custard"});
    EXPECT_NE(hits[0].snippet.find("custard"), std::string::npos);
    // Two words, one mistyped; a word of the index is never read as another, so no note holds
    // both and only the looser fallbacks answer.
    EXPECT_EQ(keys("warm custrad"), std::vector<std::string>{key(pudding)});
    EXPECT_EQ(keys("custody custrad"), std::vector<std::string>{key(custody)});
}

// Checks the edit distance with its limit, then the choice of the meant word built on it.
TEST(TypoWords, DistanceLimitAndClosestWord) {
    struct Case {
        std::u32string a, b;
        int limit;
        std::optional<int> distance;
    };
    // Two swapped neighbours count as one edit, hence 1 for "custrad" and "custard". A distance
    // above the limit gives no value: "kitten" to "sitting" is 3 with limit 3 and empty with limit
    // 2. Letters are compared as code points, so "æ" counts once.
    for (const Case& c : {Case{U"custrad", U"custard", 2, 1}, Case{U"recieve", U"receive", 2, 1},
                          Case{U"kitten", U"sitting", 3, 3}, Case{U"kitten", U"sitting", 2, {}},
                          Case{U"plan", U"plan", 1, 0}, Case{U"ab", U"abcd", 1, {}},
                          Case{U"æble", U"æbel", 1, 1}}) {
        EXPECT_EQ(typoDistance(c.a, c.b, c.limit), c.distance)
            << std::string(c.a.begin(), c.a.end());
    }
    // Longer words may hold more typos; at three letters none is allowed, since a single edit
    // already turns one short word into another.
    EXPECT_EQ(allowedTypos(3), 0);
    EXPECT_EQ(allowedTypos(6), 1);
    EXPECT_EQ(allowedTypos(7), 2);
    const std::vector<std::pair<std::string, std::int64_t>> words = {
        {"custard", 2}, {"custody", 9}, {"costard", 1}};
    // "custard" is one edit away, "costard" two and "custody" three, so the closest wins even
    // though "custody" has the largest number beside it.
    EXPECT_EQ(closestWord("custrad", words), "custard");
    EXPECT_EQ(closestWord("custody", words), std::nullopt);     // in the index: no typo
    EXPECT_EQ(closestWord("cat", {{"cut", 4}}), std::nullopt);  // too short to guess
    // Distance decides before the number: "custard" at one edit beats "custards" at two, despite 1
    // against 7.
    EXPECT_EQ(closestWord("custadr", {{"custard", 1}, {"custards", 7}}), "custard");
}

// Without an embedding service there is no second stage to wait for, so the stream must end after
// a single list, with the same top hit as the plain search.
TEST_F(KeywordStageTest, ServiceWithoutEmbeddingsEmitsOneList) {
    addNote(*db, {.title = "Alpha plan", .body = "alpha"});
    auto list = wait(service->search("alpha", false, false, 5));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->size(), 1u);
    auto stream = service->searchProgressive("alpha", false, false, true, 5);
    std::vector<HitList> lists;
    // The stream and the target go in as parameters because a coroutine keeps copies of its
    // parameters but not of lambda captures. The target is a plain pointer, so the list has to
    // outlive the run; wait returns only after the stream has ended.
    wait([](Stream<HitList> s, std::vector<HitList>* out) -> Task<void> {
        auto it = s.iterator();
        while (auto next = co_await it.next()) {
            out->push_back(std::move(*next));
        }
    }(stream, &lists));
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].size(), 1u);
    EXPECT_EQ(lists[0][0].entryKey, (*list)[0].entryKey);
}

}  // namespace
}  // namespace kestrova::retrieval

#include "db/database_provider.h"
#include "features/ai/retrieval/providers/retrieval_providers.h"

namespace kestrova::retrieval {
namespace {

// Builds the services through the providers with just the database replaced, so the wiring itself
// is under test. With embeddings switched off the embedding service still exists, but reports not
// ready and returns no vectors.
TEST(RetrievalProviders, KeywordOnlyWiring) {
    std::shared_ptr<db::AppDatabase> database = testing::openTestDatabase();
    ProviderContainer container({databaseProvider.overrideWithValue(database)});
    EXPECT_FALSE(container.read(aiSemanticEmbeddingsEnabledProvider));
    auto embedding = container.read(aiRetrievalEmbeddingServiceProvider);
    EXPECT_FALSE(testing::wait(embedding->isReady()));
    EXPECT_TRUE(
        testing::wait(embedding->embedTexts({"a"}, AiEmbeddingTask::retrievalDocument)).empty());
    testing::addNote(*database, {.title = "Provider note", .body = "wired"});
    // Search must give a list here, not an empty optional, even though the embedding service is
    // not ready.
    auto service = container.read(aiHybridRetrievalServiceProvider);
    auto hits = testing::wait(service->search("wired", false, false, 5));
    ASSERT_TRUE(hits.has_value());
    EXPECT_EQ(hits->size(), 1u);
}

}  // namespace
}  // namespace kestrova::retrieval
