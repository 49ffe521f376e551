/*
 * Drives HybridSearchController with a fake retrieval service and checks the state it shows. A
 * search opens a stream on the fake, the test adds a hit list to that run, and the controller
 * looks up the notes through a callback that reads the fixture's map. This work goes through the
 * main loop, so a test calls settle after a step before it reads the state.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <deque>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/async/stream_controller.h"
#include "features/search/sheets/services/hybrid_search_controller.h"

namespace kestrova::search {
namespace {

using retrieval::AiRetrievalHit;
using retrieval::HitList;

// Each progressive search gets a controller the test feeds by hand.
class FakeRetrieval : public retrieval::AiTextSearchServiceBase {
  public:
    // The one-shot search finds nothing, so hits in these tests come from the progressive streams.
    Task<std::optional<HitList>> search(std::string, bool, bool, int, bool, bool) override {
        co_return HitList{};
    }
    Stream<HitList> searchProgressive(std::string query, bool, bool, bool, int limit) override {
        queries.push_back(query);
        limits.push_back(limit);
        runs.emplace_back();
        return runs.back().stream();
    }
    std::vector<std::string> queries;
    std::vector<int> limits;
    // Growing a deque at its end does not move its elements, so an earlier controller stays in
    // place while a later search adds its own.
    std::deque<StreamController<HitList>> runs;
};

// Only the keyword score is set, so the hit counts as a keyword match. The id is text here, and
// the controller has to turn it back into a note number.
AiRetrievalHit keywordHit(std::int64_t id) {
    AiRetrievalHit h;
    h.sourceEntityId = std::to_string(id);
    h.keywordScore = 1.0;
    h.snippet = "a <mark>plan</mark>";
    return h;
}

AiRetrievalHit typoHit(std::int64_t id) {
    AiRetrievalHit h;
    h.sourceEntityId = std::to_string(id);
    h.fuzzyScore = 0.7;
    h.snippet = "pour the custard";
    // The word as the note spells it, not as it was typed.
    h.matchedWords = {"custard"};
    return h;
}

class SearchControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bindMainContext();
        retrieval = std::make_shared<FakeRetrieval>();
        controller = HybridSearchController::create(
            retrieval,
            [this](std::set<std::int64_t> ids, bool, bool,
                   bool) -> Task<std::map<std::int64_t, db::Thought>> {
                std::map<std::int64_t, db::Thought> out;
                // Reads the map at the time of the call, so a test can change notes between
                // searches. The contains check matters: indexing a missing id would insert an
                // empty note and make it look real.
                for (const auto id : ids) {
                    if (notes.contains(id)) {
                        out[id] = notes[id];
                    }
                }
                co_return out;
            },
            false);
        for (std::int64_t id = 1; id <= 5; ++id) {
            notes[id].id = id;
            notes[id].title = "Plan " + std::to_string(id);
            notes[id].bodyPlaintext = "the plan";
        }
    }
    void TearDown() override {
        // Disposing first and then draining the loop lets leftover work finish while the callback
        // can still use the fixture.
        controller->dispose();
        settle();
    }
    void settle() {
        for (int i = 0; i < 20; ++i) {
            // Passing FALSE keeps an iteration from blocking, and the inner loop ends when nothing
            // was dispatched. The outer rounds pick up work that becomes ready after that.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        }
    }

    std::shared_ptr<FakeRetrieval> retrieval;
    std::shared_ptr<HybridSearchController> controller;
    std::map<std::int64_t, db::Thought> notes;
};

TEST_F(SearchControllerTest, NewestRunWinsAndCountsKeywordAndFuzzyHits) {
    // Both searches start before the loop runs, so the second overtakes the first. Its query
    // reaches the service without the outer spaces.
    spawn(controller->search("a"));
    spawn(controller->search(" plan "));
    settle();
    ASSERT_EQ(retrieval->runs.size(), 2u);
    EXPECT_EQ(retrieval->queries[1], "plan");
    EXPECT_EQ(retrieval->limits[1], 25);
    EXPECT_TRUE(controller->state().isLoading);
    // The older run's list arrives late and is dropped.
    retrieval->runs[0].add({keywordHit(1)});
    settle();
    EXPECT_TRUE(controller->state().hits.empty());
    // One keyword hit, one typo hit and one hit without a note. The counts are taken after the
    // missing note is dropped, so they agree with the list.
    retrieval->runs[1].add({keywordHit(2), typoHit(3), keywordHit(99)});
    settle();
    const auto& s = controller->state();
    EXPECT_FALSE(s.isLoading);
    ASSERT_EQ(s.hits.size(), 2u);  // note 99 does not exist
    EXPECT_EQ(s.keywordMatchCount, 1u);
    EXPECT_EQ(s.fuzzyMatchCount, 1u);
    EXPECT_TRUE(s.usedFuzzyFallback);
    EXPECT_EQ(searchStatusSummary(s), "1 keyword hit · 1 fuzzy");
    EXPECT_EQ(s.hits[0].keyword->snippet, "a <mark>plan</mark>");
    EXPECT_TRUE(s.hits[0].keyword->titleMatch);
    ASSERT_TRUE(s.hits[0].matchTarget);
    EXPECT_EQ(s.hits[0].matchTarget->terms, (std::vector<std::string>{"plan"}));
    // A typo hit marks and jumps to the word its typo was read as.
    notes[3].bodyPlaintext = "pour the custard";
    spawn(controller->search("custrad"));
    settle();
    retrieval->runs.back().add({typoHit(3)});
    settle();
    const auto& typo = controller->state().hits.at(0);
    EXPECT_EQ(typo.snippet, "pour the custard");
    EXPECT_EQ(markSearchWords(typo.snippet, typo.markedWords), "pour the <mark>custard</mark>");
    ASSERT_TRUE(typo.matchTarget);
    EXPECT_EQ(typo.matchTarget->terms, (std::vector<std::string>{"custard"}));
}

// A word thousands of notes hold: the list stops at its 25, and the status does not give the
// limit as the count; a list under the limit counts exactly.
TEST_F(SearchControllerTest, AListStoppedAtItsLimitSaysThereAreMore) {
    // Overwrites the five notes from SetUp and adds 25 more, so no hit is dropped for lack of a
    // note.
    for (std::int64_t id = 1; id <= 30; ++id) {
        notes[id].id = id;
        notes[id].title = "Plan " + std::to_string(id);
        notes[id].bodyPlaintext = "the plan";
    }
    spawn(controller->search("plan"));
    settle();
    HitList full;
    // Exactly as many hits as the limit asks for. More may exist, so the summary reads "25+",
    // while three hits are given as an exact number.
    for (std::int64_t id = 1; id <= 25; ++id) {
        full.push_back(keywordHit(id));
    }
    retrieval->runs.back().add(full);
    settle();
    EXPECT_EQ(controller->state().hits.size(), 25u);
    EXPECT_EQ(searchStatusSummary(controller->state()), "25+ keyword hits");
    spawn(controller->search("the plan"));
    settle();
    retrieval->runs.back().add({keywordHit(1), keywordHit(2), keywordHit(3)});
    settle();
    EXPECT_EQ(searchStatusSummary(controller->state()), "3 keyword hits");
}

TEST_F(SearchControllerTest, FailuresShowOnlyWhenNothingIsShown) {
    spawn(controller->search("plan"));
    settle();
    // The exception's text becomes the message, because no hits are on screen to keep.
    retrieval->runs[0].addError(std::runtime_error("disk I/O error"));
    settle();
    EXPECT_EQ(controller->state().errorMessage, "disk I/O error");
    EXPECT_FALSE(controller->state().isLoading);

    spawn(controller->search("the plan"));
    settle();
    retrieval->runs[1].add({keywordHit(1)});
    // The error arrives after a list in the same run, so the hit stays and no message replaces it.
    retrieval->runs[1].addError(std::runtime_error("late"));
    settle();
    EXPECT_FALSE(controller->state().errorMessage);
    EXPECT_EQ(controller->state().hits.size(), 1u);
}

TEST_F(SearchControllerTest, SpacesClearAndFiltersRerun) {
    spawn(controller->search("   "));
    settle();
    EXPECT_TRUE(retrieval->runs.empty());
    EXPECT_EQ(controller->state().query, "");
    controller->setIncludeSensitive(true);  // empty query: no search
    EXPECT_TRUE(retrieval->runs.empty());
    spawn(controller->search("plan"));
    settle();
    // Changing a filter reruns the current query by itself. This run asks for 100 hits, where the
    // unfiltered search in the first test asked for 25.
    controller->setIncludeArchived(true);
    settle();
    ASSERT_EQ(retrieval->runs.size(), 2u);
    EXPECT_EQ(retrieval->limits[1], 100);
    // Clearing drops the query and its running search but keeps the filters, so the list added
    // next has no effect.
    controller->clear();
    retrieval->runs[1].add({keywordHit(1)});
    settle();
    EXPECT_TRUE(controller->state().hits.empty());  // cleared runs are superseded
    EXPECT_TRUE(controller->state().includeArchived);
}

TEST_F(SearchControllerTest, SourcesOfHiddenInsightsAreLeftOut) {
    notes[4].insightId = 50;  // insight 50 is not readable
    notes[5].insightId = 1;
    spawn(controller->search("plan"));
    settle();
    // Both notes are hits, but note 4 belongs to an insight the callback cannot return. Note 5
    // stays and carries insight 1, which was not a hit itself.
    retrieval->runs[0].add({keywordHit(4), keywordHit(5)});
    settle();
    ASSERT_EQ(controller->state().hits.size(), 1u);
    EXPECT_EQ(controller->state().hits[0].thought.id, 5);
    ASSERT_TRUE(controller->state().hits[0].insight);
    EXPECT_EQ(controller->state().hits[0].insight->id, 1);
}

}  // namespace
}  // namespace kestrova::search
