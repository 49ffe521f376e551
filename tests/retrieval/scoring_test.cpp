/*
 * Checks the text and scoring functions behind search on fixed strings, with no database. The
 * first tests cover splitting text into words and comparing them; the next rate titles and cut
 * snippets. The fusion tests then merge hit lists made by hand, where the expected numbers follow
 * from rank, title match and the weight of each side. A last test covers the text put in front of
 * a document before it is embedded.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text/search_text.h"
#include "features/ai/retrieval/services/search_scoring.h"

namespace kestrova::retrieval {
namespace {

using Strings = std::vector<std::string>;

// Keywords are lower-cased and lose their stop words, while hybridSearchTokens keeps words such as
// "to" and "or".
TEST(SearchText, KeywordsTokensAndCounts) {
    EXPECT_EQ(search::searchKeywords("The Plan for 2024, and the Budget"),
              (Strings{"plan", "2024", "budget"}));
    EXPECT_TRUE(search::searchKeywords("The and of").empty());
    EXPECT_EQ(search::searchKeywords("Was it 42?"), Strings{"42"});
    EXPECT_EQ(search::searchKeywords("na\xC3\xAFve caf\xC3\xA9"),
              (Strings{"na\xC3\xAFve", "caf\xC3\xA9"}));
    // The ampersand splits words, and the last letter is lost because "a" is a stop word.
    EXPECT_EQ(search::searchKeywords("R&D and Q&A"), (Strings{"r", "d", "q"}));
    EXPECT_EQ(search::hybridSearchTokens("To be, or not"), (Strings{"to", "be", "or", "not"}));
    EXPECT_EQ(search::searchKeywords("\xC3\x98st \xC3\x9C"
                                     "ber"),
              (Strings{"\xC3\xB8st",
                       "\xC3\xBC"
                       "ber"}));
    // Characters count, not bytes: "é1" takes three bytes but has two characters. The dash in
    // "a-b" does not count either, while "ab c" has three letters and passes.
    EXPECT_FALSE(
        search::qualifiesForMeaningSearch("\xC3\xA9"
                                          "1"));
    EXPECT_FALSE(search::qualifiesForMeaningSearch("a-b"));
    EXPECT_TRUE(search::qualifiesForMeaningSearch("ab c"));
}

TEST(SearchText, EditSimilarityAndFuzzyMatch) {
    EXPECT_EQ(search::editSimilarity("", "x"), 0.0);
    // Two edits over the longer length of four: 1 - 2/4 = 0.5.
    EXPECT_EQ(search::editSimilarity("flaw", "lawn"), 0.5);
    EXPECT_EQ(search::editSimilarity("same", "same"), 1.0);
    // A family emoji of several code points is one character.
    EXPECT_EQ(search::editSimilarity("a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", "ab"), 0.5);
    EXPECT_EQ(search::fuzzyMatchScore("", "anything"), 0);
    EXPECT_EQ(search::fuzzyMatchScore("mt", "meeting notes"), 17);
    EXPECT_EQ(search::fuzzyMatchScore("mn", "meeting notes"), 17);
    // The first n after the m starts a word in "my notes" but sits inside "meeting" in the longer
    // title, and the score is 23 against 17.
    EXPECT_EQ(search::fuzzyMatchScore("mn", "my notes"), 23);
    // Letters must turn up in query order: after a and b in "acb" there is no c left.
    EXPECT_FALSE(search::fuzzyMatchScore("abc", "acb"));
    EXPECT_EQ(search::fuzzyMatchScore("AB", "xab"), search::fuzzyMatchScore("ab", "xab"));
    // The window is 220 wide with an open end: from 10 it covers 229 but no longer 230.
    EXPECT_TRUE(search::isInSnippetWindow(10, 229));
    EXPECT_FALSE(search::isInSnippetWindow(10, 230));
    EXPECT_EQ(search::characterBigrams("a"), (std::set<std::string>{"a"}));
    // The double space is folded to one first, so no pair of two spaces appears.
    EXPECT_EQ(search::characterBigrams("ab  c"), (std::set<std::string>{"ab", "b ", " c"}));
}

TEST(SearchScoring, TitleMatchTable) {
    struct Case {
        const char* query;
        const char* title;
        double expected;
    };
    // Query words match title words as prefixes and in order: 1.0 when they cover the title, 0.95
    // when they only start it, 0.8 when they begin at a later word. A number must match in full,
    // so "2024" does not count for "20245".
    const Case cases[] = {{"proj plan", "Project plan", 1.0},
                          {"proj", "Project plan", 0.95},
                          {"plan", "Project plan", 0.8},
                          {"2024", "20245 report", 0.0},
                          {"plan project", "Project plan", 0.0},
                          {"", "Project plan", 0.0},
                          {"\xC3\x9C"
                           "ber",
                           "\xC3\xBC"
                           "ber alles",
                           0.95}};
    for (const auto& c : cases) {
        EXPECT_EQ(titleMatchScore(c.query, c.title), c.expected) << c.query << " / " << c.title;
    }
}

TEST(SearchScoring, FuzzySimilarity) {
    EXPECT_EQ(fuzzyTitleSimilarity("meeting notes", "Meeting notes 2024"), 1.0);
    // Texts that differ only in spacing rank just below a real match, and the plain typo below has
    // to stay under that.
    EXPECT_EQ(fuzzyTitleSimilarity("meetingnotes", "Meeting notes"), 0.97);
    EXPECT_EQ(fuzzyTitleSimilarity("", "x"), 0.0);
    const double typo = fuzzyTitleSimilarity("budjet", "Budget review");
    EXPECT_GT(typo, 0.4);
    EXPECT_LT(typo, 0.97);
}

TEST(SearchScoring, Snippets) {
    const std::string exact(220, 'a');
    EXPECT_EQ(buildSearchSnippet(exact, "zzz"), exact);
    // At 221 characters this is one too long. The cut after 220 leaves a space at the end, which
    // is trimmed before the dots are added.
    const std::string longer = std::string(219, 'a') + " b";
    EXPECT_EQ(buildSearchSnippet(longer, "zzz"), std::string(219, 'a') + "...");
    // Keyword near the start: no leading marks.
    const std::string early = "intro budget " + std::string(300, 'x');
    EXPECT_EQ(buildSearchSnippet(early, "budget").substr(0, 12), "intro budget");
    // Keyword deep inside: a window 70 characters before it.
    const std::string deep = std::string(500, 'x') + " budget " + std::string(500, 'y');
    const std::string snippet = buildSearchSnippet(deep, "budget");
    EXPECT_EQ(snippet.substr(0, 3), "...");
    EXPECT_EQ(snippet.substr(snippet.size() - 3), "...");
    EXPECT_NE(snippet.find("budget"), std::string::npos);
    // Lower-casing that changes length ("İ" grows) still cuts within the unchanged text.
    std::string turkish;
    for (int i = 0; i < 150; ++i) {
        turkish += "\xC4\xB0";
    }
    // Lower-cased, each "İ" becomes two code points, so "target" moves from position 151 to 301.
    // Using that position on the original text would open the window among the z's and miss the
    // word.
    turkish += " target " + std::string(300, 'z');
    const std::string cut = buildSearchSnippet(turkish, "target");
    EXPECT_NE(cut.find("target"), std::string::npos);
}

// A score left out stays empty, which is different from 0: it means that side did not find the
// note.
AiRetrievalHit hit(std::string key, std::string title, std::optional<double> keyword = {},
                   std::optional<double> semantic = {}) {
    AiRetrievalHit h;
    h.entryKey = std::move(key);
    h.title = std::move(title);
    h.keywordScore = keyword;
    h.semanticScore = semantic;
    return h;
}

TEST(SearchScoring, RankFusion) {
    const std::vector<AiRetrievalHit> keyword = {hit("thought:1", "zzz", 0.9),
                                                 hit("thought:2", "yyy", 0.8)};
    auto fused = fuseKeywordAndFuzzy({}, keyword, 10, "query");
    ASSERT_EQ(fused.size(), 2u);
    // Rank alone decides here, as neither title matches the query: the score is 1 / (50 + rank),
    // with ranks from 1.
    EXPECT_DOUBLE_EQ(fused[0].score, 1.0 / 51);
    EXPECT_DOUBLE_EQ(fused[1].score, 1.0 / 52);
    // A title match of 0.8 outweighs the rank.
    fused = fuseKeywordAndFuzzy({}, {hit("thought:1", "zzz", 0.9), hit("thought:2", "a plan", 0.8)},
                                10, "plan");
    EXPECT_EQ(fused[0].entryKey, "thought:2");
    // Second place gives 1/52, about 0.019; the title match adds 0.8 * 0.07 = 0.056. The sum of
    // about 0.075 beats the 1/51 of the first hit.
    EXPECT_DOUBLE_EQ(fused[0].score, 1.0 / 52 + 0.056);
}

TEST(SearchScoring, HybridFusion) {
    auto lone = fuseHybrid({}, 10, "query", {hit("thought:9", "x", {}, 0.3)});
    ASSERT_EQ(lone.size(), 1u);
    // Scores are scaled within their own list, so the best one gets the full semantic weight of
    // 0.6 whatever its raw value. With a single hit, best and lowest are equal, and the scaling
    // must not divide by that zero range.
    EXPECT_DOUBLE_EQ(lone[0].score, 0.6);
    // A keyword hit worth 0 with no semantic match is dropped.
    auto fused = fuseHybrid({hit("thought:1", "a", 0.0), hit("thought:2", "b", 0.5)}, 10, "query",
                            {hit("thought:3", "c", {}, 0.9), hit("thought:2", "b", {}, 0.2)});
    ASSERT_EQ(fused.size(), 2u);
    EXPECT_EQ(fused[0].entryKey, "thought:3");  // semantic best: 0.6
    EXPECT_DOUBLE_EQ(fused[0].score, 0.6);
    EXPECT_EQ(fused[1].entryKey, "thought:2");  // keyword best 0.4, semantic lowest 0
    EXPECT_DOUBLE_EQ(fused[1].score, 0.4);
    // The raw score survives the fusion; only the combined score uses the scaled one.
    EXPECT_EQ(fused[1].semanticScore, 0.2);
}

}  // namespace
}  // namespace kestrova::retrieval

#include "features/ai/retrieval/models/ai_embedding.h"

namespace kestrova::retrieval {
namespace {

// A missing title and a blank one both become "none". Runs of white space fold to one space, and
// the title is cut at 200 characters.
TEST(EmbeddingSpace, DocumentHead) {
    EXPECT_EQ(documentHead(std::nullopt), "title: none | text: ");
    EXPECT_EQ(documentHead(std::string(" \t\n")), "title: none | text: ");
    EXPECT_EQ(documentHead(std::string("  Trip \t to\n\nOslo  ")), "title: Trip to Oslo | text: ");
    EXPECT_EQ(documentHead(std::string(250, 'x')), "title: " + std::string(200, 'x') + " | text: ");
    EXPECT_EQ(currentEmbeddingSpace().dimension, 768);
}

}  // namespace
}  // namespace kestrova::retrieval
