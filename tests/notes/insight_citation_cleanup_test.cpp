// An insight's text after one of its numbered sources is deleted: the removed citation goes, the
// later ones move down by one, in whichever stored form leads.
#include "notes/services/insight_citation_cleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "notes/repositories/thoughts_repository.h"
#include "notes_test_support.h"

namespace kestrova::notes {
namespace {

using Json = nlohmann::ordered_json;
using testing::openTestDatabase;
using testing::wait;

// Stands for the deletion of source 2 out of three: a number mapped to nullopt is removed, and 3
// moves down to 2. Numbers without an entry, such as 1, 5 or 7, are left as they are.
const CitationRenumber kDropTwo{{2, std::nullopt}, {3, 2}};

// Builds the op of one citation: its text is exactly [n] and its link carries the same number.
// Further attributes, such as bold, can be passed in and are kept beside the link.
Json citation(int n, Json extra = Json::object()) {
    extra["link"] = "kestro-citation:" + std::to_string(n);
    return {{"insert", "[" + std::to_string(n) + "]"}, {"attributes", extra}};
}

TEST(InsightCitationCleanup, BodyJsonPass) {
    // Traced through the pass: "a " loses its last space together with the removed [2], the single
    // space after it stays, and the bold [3] becomes a bold [2] with its link renumbered as well.
    // The op "typed [3]" is no exact [n] and links to 7, so it is left alone.
    const Json ops = Json::array(
        {Json{{"insert", "a "}}, citation(2), Json{{"insert", " "}}, citation(3, {{"bold", true}}),
         Json{{"insert", "typed [3]"}, {"attributes", {{"link", "kestro-citation:7"}}}},
         Json{{"insert", "\n"}}});
    const auto out = renumberCitationsInBodyJson(Json{{"ops", ops}}.dump(), kDropTwo);
    ASSERT_TRUE(out.has_value());
    // Text that is no citation of the map's numbers stays as typed, even beside a link.
    const Json expected =
        Json::array({Json{{"insert", "a"}}, Json{{"insert", " "}}, citation(2, {{"bold", true}}),
                     Json{{"insert", "typed [3]"}, {"attributes", {{"link", "kestro-citation:7"}}}},
                     Json{{"insert", "\n"}}});
    EXPECT_EQ(Json::parse(*out)["ops"], expected);

    // An op holding only the space before the removed citation goes with it.
    const Json lone = Json::array({Json{{"insert", " "}}, citation(2)});
    // The input here is a bare array of ops without the "ops" wrapper, and the result keeps that
    // shape, down to an empty array.
    EXPECT_EQ(Json::parse(*renumberCitationsInBodyJson(lone.dump(), kDropTwo)), Json::array());
    // When nothing is cited the input comes back with the same text, while JSON that cannot be
    // parsed gives nullopt. Callers can tell the two apart.
    EXPECT_EQ(renumberCitationsInBodyJson("[{\"insert\":\"x\"}]", kDropTwo),
              "[{\"insert\":\"x\"}]");
    EXPECT_FALSE(renumberCitationsInBodyJson("{\"ops\":", kDropTwo).has_value());

    db::Thought unchanged;
    unchanged.bodyJson = R"({"ops":[{"insert":"nothing cited\n"}]})";
    // A cleanup that would change nothing is reported as nullopt, so there is nothing to write for
    // such a note.
    EXPECT_FALSE(buildInsightBodyCleanup(unchanged, kDropTwo).has_value());

    // The rewritten JSON is stored as the pass wrote it; markdown and plain text follow from it.
    db::Thought insight;
    // No format is set on this note; the cleanup names "superdoc" itself because the JSON form
    // led.
    insight.bodyJson = Json{{"ops", ops}}.dump();
    const auto cleanup = buildInsightBodyCleanup(insight, kDropTwo);
    ASSERT_TRUE(cleanup.has_value());
    EXPECT_EQ(cleanup->bodyJson, out);
    EXPECT_EQ(cleanup->bodyFormat, "superdoc");
    // The [2] and "typed" touch because the source ops have no space between them. The line feed
    // that ends the document is not part of the plain text.
    EXPECT_EQ(cleanup->bodyPlaintext, "a [2]typed [3]");
    EXPECT_NE(cleanup->body.find("[**&#91;2&#93;**](kestro-citation:2)"), std::string::npos)
        << cleanup->body;  // the form the markdown pass reads
}

// Citations whose [n] is split over differently styled runs inside one link: the op pass sees no
// op that is exactly [n], so the editor document's link spans must do the work.
TEST(InsightCitationCleanup, SplitCitationRunsAreRewrittenThroughTheDocument) {
    // Makes the attributes alone, so that one citation can be spread over several ops that share a
    // link but differ in style.
    const auto link = [](int n, Json extra = Json::object()) {
        extra["link"] = "kestro-citation:" + std::to_string(n);
        return extra;
    };
    const Json ops = Json::array({
        Json{{"insert", "See "}},
        Json{{"insert", "["}, {"attributes", link(2, {{"bold", true}})}},
        Json{{"insert", "2]"}, {"attributes", link(2)}},
        Json{{"insert", " and "}},
        Json{{"insert", "[3"}, {"attributes", link(3, {{"italic", true}})}},
        Json{{"insert", "]"}, {"attributes", link(3)}},
        Json{{"insert", ", typed "}},
        Json{{"insert", "["}, {"attributes", {{"bold", true}}}},
        Json{{"insert", "3]"}},
        Json{{"insert", "\n"}},
        Json{{"insert", "second "}},
        Json{{"insert", "[3"}, {"attributes", link(3, {{"bold", true}})}},
        Json{{"insert", "]"}, {"attributes", link(3)}},
        Json{{"insert", "\n"}, {"attributes", {{"list", "bullet"}}}},
    });
    const std::string stored = Json{{"ops", ops}}.dump();
    // Proves the premise of this test: the op pass alone hands the text back as it was, so any
    // change seen below comes from the document route.
    ASSERT_EQ(renumberCitationsInBodyJson(stored, kDropTwo), stored);
    db::Thought insight;
    // White space around the stored JSON must not hinder the cleanup.
    insight.bodyJson = "  " + stored + "\n";
    insight.bodyFormat = "superdoc";

    const auto cleanup = buildInsightBodyCleanup(insight, kDropTwo);
    ASSERT_TRUE(cleanup.has_value());
    EXPECT_EQ(cleanup->bodyFormat, "superdoc");
    // The removed [2] takes the space after "See" with it. The typed [3] keeps its number,
    // although it is split over a bold and a plain run just as the linked ones are, because it has
    // no link.
    EXPECT_EQ(cleanup->bodyPlaintext, "See and [2], typed [3]\nsecond [2]");
    ASSERT_TRUE(cleanup->bodyJson.has_value());
    const Json out = Json::parse(*cleanup->bodyJson)["ops"];
    const Json renumbered = citation(2);  // the new number carries only its link
    // Each split [3] comes out as one op. The bold and italic of its parts are gone, so both equal
    // a plain citation 2.
    EXPECT_EQ(std::count(out.begin(), out.end(), renumbered), 2) << out.dump();
    // The list style sits on the closing line feed and must survive the trip through the document.
    EXPECT_EQ(out.back(), (Json{{"insert", "\n"}, {"attributes", {{"list", "bullet"}}}}));
    EXPECT_NE(cleanup->body.find("second"), std::string::npos);
}

TEST(InsightCitationCleanup, BlockPassTouchesOnlyExactLinkedCitations) {
    using thought_editor::AttributedText;
    using thought_editor::Attribution;
    // Start and end are half open and count text units, not bytes: in "a [2]" the citation is 2 to
    // 5.
    const auto linked = [](std::string_view utf8, std::size_t start, std::size_t end,
                           std::string address) {
        AttributedText text = AttributedText::fromUtf8(utf8);
        text.addAttribution(Attribution::link(std::move(address)), start, end);
        return text;
    };
    struct Case {
        const char* name;
        AttributedText text;
        std::optional<std::string> expected;  // nullopt: left alone
    };
    // A citation is touched only if the link covers exactly [n], the address carries the same n
    // and the map knows it. The scheme is matched without regard to case. At the start of a block
    // there is no space before the citation to remove, so the one after it stays. The letter é
    // takes two bytes in UTF-8 but one unit, which is why its citation still starts at 2.
    const Case cases[] = {
        {"typed, no link", AttributedText::fromUtf8("a [2] b [3]"), std::nullopt},
        {"link of another number", linked("a [2]", 2, 5, "kestro-citation:7"), std::nullopt},
        {"link covers more than [n]", linked("a [2] b", 2, 7, "kestro-citation:2"), std::nullopt},
        {"number not in the map", linked("a [5]", 2, 5, "kestro-citation:5"), std::nullopt},
        {"removed with its space", linked("a [2]", 2, 5, "KESTRO-CITATION:2"), "a"},
        {"removed at the start", linked("[2] a", 0, 3, "kestro-citation:2"), " a"},
        {"renumbered", linked("\u00e9 [3] b", 2, 5, "kestro-citation:3"), "\u00e9 [2] b"},
    };
    for (const Case& c : cases) {
        const auto out = renumberCitationsInBlockText(c.text, kDropTwo);
        EXPECT_EQ(out ? std::optional(out->toUtf8()) : std::nullopt, c.expected) << c.name;
    }
    // Going from 3 to 12 makes the text one unit longer, so the link's end has to move from 5 to 6
    // to keep covering the closing bracket.
    const auto renumbered =
        renumberCitationsInBlockText(linked("x [3]", 2, 5, "kestro-citation:3"), {{3, 12}});
    ASSERT_TRUE(renumbered.has_value());
    EXPECT_EQ(renumbered->toUtf8(), "x [12]");
    EXPECT_EQ(renumbered->spans, (std::vector<thought_editor::AttributionSpan>{
                                     {Attribution::link("kestro-citation:12"), 2, 6}}));

    db::Thought unreadable;
    unreadable.bodyJson = "{\"ops\":";
    unreadable.body = "kept [2]";
    // The JSON cannot be parsed and the [2] in the markdown has no link, so there is nothing to
    // rewrite.
    EXPECT_FALSE(buildInsightBodyCleanup(unreadable, kDropTwo).has_value());
}

TEST(InsightCitationCleanup, OnlyCitationLinkedTextIsRewritten) {
    // The JSON pass leaves every op without a citation link alone.
    const Json ops =
        Json::array({Json{{"insert", "arr[2] and see [2], "}}, citation(2),
                     Json{{"insert", "[2]"}, {"attributes", {{"link", "https://x.org/2"}}}},
                     Json{{"insert", " then [3]\n"}}});
    // Only the second op is a citation. Its removal takes the space at the end of the first op,
    // but both typed [2] in that op stay, as does the [2] linked to a web page.
    const auto out = renumberCitationsInBodyJson(ops.dump(), kDropTwo);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(Json::parse(*out),
              Json::array({Json{{"insert", "arr[2] and see [2],"}},
                           Json{{"insert", "[2]"}, {"attributes", {{"link", "https://x.org/2"}}}},
                           Json{{"insert", " then [3]\n"}}}));

    // The markdown pass rewrites the citation link form only, in each way brackets are written.
    const struct {
        const char* markdown;
        const char* expected;
    } cases[] = {
        {"a [\\[2\\]](kestro-citation:2) b", "a b"},
        {"a [&#91;3&#93;](kestro-citation:3)", "a [&#91;2&#93;](kestro-citation:2)"},
        {"a [[3]](kestro-citation://3)", "a [[2]](kestro-citation:2)"},
        {"a [**&#91;3&#93;**](kestro-citation:3)", "a [**&#91;2&#93;**](kestro-citation:2)"},
        {"arr[2] and see [2]", "arr[2] and see [2]"},
        {"[2](https://example.com/2)", "[2](https://example.com/2)"},
        {"[\\[2\\]](kestro-citation:5)", "[\\[2\\]](kestro-citation:5)"},  // text and link disagree
        {"[\\[7\\]](kestro-citation:7)", "[\\[7\\]](kestro-citation:7)"},  // not in the map
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renumberCitationLinksInMarkdown(c.markdown, kDropTwo), c.expected) << c.markdown;
    }
    db::Thought typed;
    typed.body = "arr[2], see [2] and [2](https://example.com/2)";
    typed.bodyPlaintext = "arr[2], see [2] and 2";
    // This note has no JSON, so its markdown is what gets searched; typed numbers and an ordinary
    // web link give no cleanup.
    EXPECT_FALSE(buildInsightBodyCleanup(typed, kDropTwo).has_value());
}

TEST(InsightCitationCleanup, DeletingASourceRewritesTheInsight) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    // Holds two linked citations and two typed numbers, arr[2] and [1], that must outlast both
    // deletions.
    const std::string body =
        "Claims [&#91;1&#93;](kestro-citation:1) and [&#91;2&#93;](kestro-citation:2); arr[2], see "
        "[1].";
    const auto insight = wait(repo.create("Insight", {.body = body}));
    const auto first = wait(repo.create("first"));
    const auto second = wait(repo.create("second"));
    const auto sql = [&](const std::string& statement, std::vector<db::SqlValue> args) {
        wait(db->customUpdate(statement, std::move(args), {{"thoughts"}}));
    };
    // Clearing the JSON and setting the format leaves markdown as the form to be rewritten. The
    // plain text is set to match, so that its own rewrite can be checked.
    sql("UPDATE thoughts SET is_insight = 1, body_json = NULL, body_format = 'markdown', "
        "body_plaintext = 'Claims [1] and [2]; arr[2], see [1].' WHERE id = ?",
        {insight});
    // The sources are tied to the insight by plain SQL, so the test rests on the delete path alone
    // and not on the way notes are attached.
    sql("UPDATE thoughts SET insight_id = ?, source_citation_number = 1 WHERE id = ?",
        {insight, first});
    sql("UPDATE thoughts SET insight_id = ?, source_citation_number = 2 WHERE id = ?",
        {insight, second});
    const auto before = *wait(repo.getThoughtById(insight));

    wait(repo.deleteThought(first));
    const auto after = *wait(repo.getThoughtById(insight));
    // Number 1 is removed and 2 becomes 1. The typed [1] at the end stays, even though it now
    // looks like the renumbered citation.
    EXPECT_EQ(after.body, "Claims and [&#91;1&#93;](kestro-citation:1); arr[2], see [1].");
    EXPECT_EQ(after.bodyPlaintext, "Claims and [1]; arr[2], see [1].");
    EXPECT_TRUE(after.isInsight);
    // The deletion raises the insight's version once, however many of its columns change.
    EXPECT_EQ(after.version, before.version + 1);
    EXPECT_EQ(wait(repo.getThoughtById(second))->sourceCitationNumber, 1);

    wait(repo.deleteThought(second));  // the last source: the insight stops being one
    const auto last = *wait(repo.getThoughtById(insight));
    EXPECT_FALSE(last.isInsight);
    // The last citation goes with the space before it, which brings the semicolon up against
    // "and".
    EXPECT_EQ(last.body, "Claims and; arr[2], see [1].");
}

}  // namespace
}  // namespace kestrova::notes
