/*
 * Checks the rules behind hybrid search as plain values in and out: which hits are shown, how the
 * status line is worded, how markup is read and written, and how a jump from a hit to its matching
 * text is kept and resolved. Hits are built with hit() and compared as id lists through idsOf(),
 * so expected order and membership can be written as numbers. SearchJumps is the subject that
 * keeps state between calls; its clock and listener are lambdas over local variables, so expiry is
 * tested by moving a variable, without waiting.
 */
#include <gtest/gtest.h>

#include "features/search/sheets/logic/hybrid_search_state.h"

namespace kestrova::search {
namespace {

// Sets only the id and the archived flag. Keyword and fuzzy evidence stay at their defaults, which
// the fallback wording test depends on.
HybridSearchHit hit(std::int64_t id, bool archived = false) {
    HybridSearchHit h;
    h.thought.id = id;
    h.thought.archived = archived;
    return h;
}

std::vector<std::int64_t> idsOf(const std::vector<HybridSearchHit>& hits) {
    std::vector<std::int64_t> out;
    for (const auto& h : hits) {
        out.push_back(h.thought.id);
    }
    return out;
}

TEST(SelectVisibleHits, ReservesThreePlacesForArchivedNotes) {
    std::vector<HybridSearchHit> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back(hit(i));
    }
    // Ids from 100 up are archived and lower ones are not, so an id in the result tells its group.
    for (int i = 0; i < 10; ++i) {
        many.push_back(hit(100 + i, true));
    }
    // The list is capped at 25: 22 live hits (ids 0 to 21) come first, then the first three
    // archived ones (100 to 102).
    auto shown = idsOf(selectVisibleHits(many, true));
    ASSERT_EQ(shown.size(), 25u);
    EXPECT_EQ(shown[21], 21);
    EXPECT_EQ((std::vector<std::int64_t>(shown.begin() + 22, shown.end())),
              (std::vector<std::int64_t>{100, 101, 102}));
    // With the flag off no places are held back, so the 25 places go to ids 0 to 24.
    EXPECT_EQ(idsOf(selectVisibleHits(many, false)).back(), 24);

    std::vector<HybridSearchHit> few;
    for (int i = 0; i < 10; ++i) {
        few.push_back(hit(100 + i, true));
    }
    // Here the archived hits come first in the input, yet the result puts live ones ahead. 5 + 10
    // is below the cap of 25, so all ten archived hits stay: three is what is reserved, not a
    // maximum.
    for (int i = 0; i < 5; ++i) {
        few.push_back(hit(i));
    }
    EXPECT_EQ(idsOf(selectVisibleHits(few, true)),
              (std::vector<std::int64_t>{0, 1, 2, 3, 4, 100, 101, 102, 103, 104, 105, 106, 107, 108,
                                         109}));
}

TEST(SearchStatusSummary, CountsKeywordAndFuzzyHits) {
    // One state is changed step by step, so each expectation also depends on the fields set before
    // it.
    HybridSearchState s;
    EXPECT_EQ(searchStatusSummary(s), "Start typing to search every title and body");
    s.query = "plan";
    s.isLoading = true;
    EXPECT_EQ(searchStatusSummary(s), "Searching…");
    s.isLoading = false;
    EXPECT_EQ(searchStatusSummary(s), "No hits yet");
    s.keywordMatchCount = 3;
    s.fuzzyMatchCount = 2;
    EXPECT_EQ(searchStatusSummary(s), "3 keyword hits · 2 fuzzy");
    s.keywordMatchCount = 1;
    // A fuzzy count of zero drops its part of the text, and a count of one takes the singular.
    s.fuzzyMatchCount = 0;
    EXPECT_EQ(searchStatusSummary(s), "1 keyword hit");
    // A list stopped at its limit says so: the limit is not the count.
    s.keywordMatchCount = 25;
    s.moreHits = true;
    EXPECT_EQ(searchStatusSummary(s), "25+ keyword hits");
    // The counts and moreHits are still set here, which shows that an error outranks them.
    s.errorMessage = "disk I/O error";
    EXPECT_EQ(searchStatusSummary(s), "disk I/O error");
}

TEST(SearchStatusSummary, TitleFallbackHitsAreFuzzyNotNone) {
    // A typo found only by the title fallback: no keyword part, no meaning score.
    HybridSearchHit typo = hit(1);
    // The title score alone makes this hit fuzzy; nothing else on it was filled in.
    typo.fuzzyTitleScore = 0.8;
    EXPECT_TRUE(typo.isFuzzyMatch());
    EXPECT_FALSE(typo.isKeywordMatch());
    HybridSearchHit keyword = hit(2);
    keyword.keyword = KeywordSearchHit{.titleMatch = true};
    // Keyword evidence wins over a title score: this hit has both and must not be labelled fuzzy.
    keyword.fuzzyTitleScore = 0.5;
    EXPECT_FALSE(keyword.isFuzzyMatch());
    // Whatever the labels, a list of hits never reads "No hits yet".
    HybridSearchState s{.query = "x", .hits = {hit(3)}};
    // hit(3) is neither keyword nor fuzzy and both counts are zero, so the text falls back to the
    // length of the list.
    EXPECT_EQ(searchStatusSummary(s), "1 hit");
}

TEST(FormatRelativeAge, Table) {
    using namespace std::chrono;
    // The rows sit on both sides of each change of unit: 47 and 48 hours, 59 and 60 days, 719 and
    // 720 days. A month counts as 30 days, rounded down, so 719 days give 23 months. A negative
    // age, from a time slightly in the future, reads as "just now".
    const struct {
        microseconds age;
        const char* text;
    } cases[] = {
        {seconds(-5), "just now"},   {seconds(59), "just now"},     {minutes(5), "5m ago"},
        {hours(47), "47h ago"},      {hours(48), "2d ago"},         {hours(24 * 59), "59d ago"},
        {hours(24 * 60), "2mo ago"}, {hours(24 * 719), "23mo ago"}, {hours(24 * 720), "1y ago"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRelativeAge(c.age), c.text) << c.age.count();
    }
}

TEST(SearchMarkup, MarksAndBoldTags) {
    // The text around the tag makes spans of its own: "a ", "plan" and " b".
    auto spans = parseSearchMarkup("a <mark>plan</mark> b");
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[1].text, "plan");
    EXPECT_TRUE(spans[1].marked);
    EXPECT_FALSE(spans[2].marked);
    // An unclosed tag holds to the end of the text, and a tag the parser doesn't know stays in it
    // as written.
    spans = parseSearchMarkup("x <b>bold to the end <i>");
    EXPECT_TRUE(spans.back().bold);
    EXPECT_EQ(spans.back().text, "bold to the end <i>");
    EXPECT_EQ(parseSearchMarkup("").size(), 1u);
    // Tag names are case-sensitive: the capital opening tag stays as text while its lower-case
    // closing tag is removed.
    EXPECT_EQ(stripSearchMarkup("<MARK>a</mark><b>b</b>"), "<MARK>ab");
}

TEST(SearchMatchTarget, TermsPassageOrNothing) {
    // Only terms found in the text are kept, each once: "budget" matches "Budget" and its repeat
    // is dropped, while "review" and "x" don't occur.
    auto t = buildSearchMatchTarget("The Budget for May", std::nullopt, true,
                                    {"budget", "review", "x", "budget"});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->terms, (std::vector<std::string>{"budget"}));
    // Non-ASCII capitals are lower-cased before matching.
    t = buildSearchMatchTarget("ÆBLE og ØST", std::nullopt, true, {"æble", "øst"});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->terms.size(), 2u);
    // A meaning-only hit without terms in the text has no target, even with a passage.
    EXPECT_FALSE(buildSearchMatchTarget("nothing", std::string("a passage"), true, {"zebra"}));
    // With the flag false the passage stands in for the missing terms, and its outer spaces are
    // trimmed.
    t = buildSearchMatchTarget("nothing", std::string("  a passage "), false, {"zebra"});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->passage, "a passage");
}

TEST(SearchJumps, ExpireAfterFifteenSecondsAndEmptyTargetsClear) {
    auto now = std::chrono::steady_clock::time_point{};
    // The clock reads now by reference, so adding to the variable ages the recorded jumps.
    SearchJumps jumps([&now] { return now; });
    int notified = 0;
    jumps.setListener([&notified] { ++notified; });
    jumps.recordJump(7, SearchMatchTarget{{"plan"}, std::nullopt});
    EXPECT_EQ(notified, 1);
    // The limit is inclusive: at exactly 15 s the jump is still pending, and one millisecond later
    // it is gone.
    now += std::chrono::microseconds(15'000'000);
    EXPECT_TRUE(jumps.hasPendingJump(7));
    now += std::chrono::microseconds(1'000);
    EXPECT_FALSE(jumps.pendingJumpFor(7));
    jumps.recordJump(7, SearchMatchTarget{{"plan"}, std::nullopt});
    jumps.recordJump(7, SearchMatchTarget{});  // removes, no notification
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(jumps.hasPendingJump(7));
    jumps.recordJump(8, SearchMatchTarget{{"plan"}, std::nullopt});
    // Taking a jump also removes it, so the second take finds nothing.
    EXPECT_TRUE(jumps.takePendingJump(8));
    EXPECT_FALSE(jumps.takePendingJump(8));
}

TEST(SearchJumps, BlockWithTheMostTerms) {
    const std::vector<std::string> blocks = {"Intro", "budget only", "Budget and Review", "tail"};
    // Block 1 holds one term and block 2 holds both, whatever their case, so the later block wins.
    EXPECT_EQ(jumpBlockIndex(blocks, {{"budget", "review"}, std::nullopt}), 2u);
    EXPECT_EQ(jumpBlockIndex(blocks, {{}, std::string("tail")}), 3u);
    // No match gives an empty result rather than index 0, which would point at a real block.
    EXPECT_FALSE(jumpBlockIndex(blocks, {{"zebra"}, std::nullopt}));
}

TEST(MarkSearchWords, MarksWordStartsOnly) {
    // The text keeps its own capitals inside the marks. Where two words overlap the longer one is
    // marked whole, and text already marked is not wrapped a second time.
    const struct {
        std::string text;
        std::vector<std::string> words;
        std::string marked;
    } cases[] = {
        {"Pour the Custard over it", {"custard"}, "Pour the <mark>Custard</mark> over it"},
        {"planning the plan", {"plan"}, "<mark>plan</mark>ning the <mark>plan</mark>"},
        {"explain", {"plan"}, "explain"},  // inside a word: not its start
        {"budget plan", {"plan", "budget plan"}, "<mark>budget plan</mark>"},
        {"<mark>plan</mark> plan", {"plan"}, "<mark>plan</mark> <mark>plan</mark>"},
        {"\xC3\x98st og \xC3\xB8st",
         {"\xC3\xB8st"},
         "<mark>\xC3\x98st</mark> og <mark>\xC3\xB8st</mark>"},
        {"nothing", {}, "nothing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(markSearchWords(c.text, c.words), c.marked) << c.text;
    }
}

}  // namespace
}  // namespace kestrova::search
