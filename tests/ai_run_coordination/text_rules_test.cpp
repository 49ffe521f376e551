// The text rules of AI citations and links, edit anchors and formula cells, drafts, reasoning
// durations, chat titles and the reply notification preview.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../notes/notes_test_support.h"
#include "core/async/run_until_complete.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_thought_link.h"
#include "document/conversions.h"
#include "document/formulas/table_model.h"
#include "features/ai/chat/application/ai_chat_state_error.h"
#include "features/ai/chat/coordination/ai_background_review.h"
#include "features/ai/chat/coordination/ai_reply_alerts.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/chat/models/ai_message_reasoning.h"
#include "features/ai/chat/services/ai_chat_citation_links.h"
#include "features/ai/chat/services/ai_chat_draft_attachment.h"
#include "features/ai/chat/services/ai_draft_service.h"
#include "features/ai/chat/services/ai_markdown_to_document.h"
#include "features/ai/chat/services/ai_thought_edit_anchors.h"

namespace kestrova::ai {
namespace {

using db::AiThoughtLink;

// One row of a table test: the input text and the exact output expected for it.
struct TextCase {
    std::string in;
    std::string out;
};

// A citation becomes [[label|key]]. Pipes and square brackets delimit that form, so the label "A |
// [B]" is written as "A · (B)", and a key without a label keeps its own citation text as the
// label. Code spans, an escaped bracket, existing links and text after an unclosed "[[" or
// backtick stay untouched. Two backslashes are an escaped backslash, so the bracket after them is
// live again.
TEST(ThoughtLinkTest, LabelCitationsTable) {
    const std::map<std::string, std::string> labels = {{"8", "A | [B]"}};
    const TextCase cases[] = {
        {"[thought:7]", "[[[thought:7]|7]]"},
        {"[thought:8]", "[[A · (B)|8]]"},
        {"`[thought:8]` ```x [thought:8]```", "`[thought:8]` ```x [thought:8]```"},
        {"\\[thought:8]", "\\[thought:8]"},
        {"\\\\[thought:8]", "\\\\[[A · (B)|8]]"},
        {"[[thought:8]]", "[[thought:8]]"},
        {"[thought:8](x)", "[thought:8](x)"},
        {"[[see [thought:8]", "[[see [thought:8]"},
        {"` `` [thought:8]", "` `` [thought:8]"},
        {"[Plan](kestrova://thought/9)", "[[Plan|9]]"},
        {"[   ](kestrova://thought/9)", "[   ](kestrova://thought/9)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AiThoughtLink::labelCitations(c.in, labels), c.out) << c.in;
    }
    // With the last argument true, a key without a label is shown as "Thought" instead of
    // repeating its citation.
    EXPECT_EQ(AiThoughtLink::labelCitations("[thought:7]", {}, true), "[[Thought|7]]");
}

// A citation without a label has nothing to show and is removed. The spaces before it go too, so
// that "see  [thought:7]." does not end as "see  .".
TEST(ThoughtLinkTest, CitationsToLinksDropsUnlabelledWithTheirSpaces) {
    EXPECT_EQ(AiThoughtLink::citationsToLinks("see  [thought:7].", {}), "see.");
    // With a label the two spaces stay, and the middle dot inside the label turns into a hyphen.
    EXPECT_EQ(AiThoughtLink::citationsToLinks("see  [thought:7].", {{"7", "Plans · 2024"}}),
              "see  [Plans - 2024](kestrova://thought/7).");
    // Only spaces are taken along with a dropped citation; a tab before it remains.
    EXPECT_EQ(AiThoughtLink::citationsToLinks("a\t[thought:7]", {}), "a\t");
    EXPECT_EQ(AiThoughtLink::citationsToLinks("`[thought:7]`", {}), "`[thought:7]`");
}

TEST(ThoughtLinkTest, CiteWebLinks) {
    const std::string k = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const std::string c = "[thought:" + k + "]";
    EXPECT_EQ(AiThoughtLink::citeWebLinks("see https://www.Kestrova.app/thought/" + k +
                                          " and [x](http://kestrova.app/thought/12)"),
              "see " + c + " and [thought:12]");
    // Three copies that follow a citation of another key come down to two, while the same three at
    // the start of a run come down to one in the next check.
    EXPECT_EQ(
        AiThoughtLink::citeWebLinks("https://kestrova.app/thought/5 " + c + " " + c + "\t" + c),
        "[thought:5] " + c + " " + c);
    // The address has no key, so it stays as text, but its presence is enough for the run of equal
    // citations to collapse across both the space and the tab.
    EXPECT_EQ(AiThoughtLink::citeWebLinks("kestrova.app/thought/ " + c + " " + c + "\t" + c),
              "kestrova.app/thought/ " + c);
    // Citations that touch, with no whitespace between them, are not treated as a run.
    EXPECT_EQ(AiThoughtLink::citeWebLinks("kestrova.app/thought/ " + c + c),
              "kestrova.app/thought/ " + c + c);
    EXPECT_EQ(AiThoughtLink::citeWebLinks(c + " " + c), c + " " + c);  // no domain: unchanged
    // Neighbouring citations of different keys are both kept.
    EXPECT_EQ(AiThoughtLink::citeWebLinks("[thought:5] [thought:6] kestrova.app/thought/"),
              "[thought:5] [thought:6] kestrova.app/thought/");
}

TEST(ThoughtLinkTest, KeysAndUris) {
    // Zero is not a valid key, however many digits it is written with.
    EXPECT_EQ(AiThoughtLink::thoughtKeysIn("[thought:0] [thought:00] [thought:5]"),
              std::vector<std::string>{"5"});
    // Keys come back in order of first appearance. Key 4 occurs as a link and as a citation but is
    // listed once, and the escaped citation of 3 does not count.
    EXPECT_EQ(AiThoughtLink::thoughtKeysIn("[thought:9] [a](kestrova://thought/4) [thought:4] "
                                           "\\[thought:3]"),
              (std::vector<std::string>{"9", "4"}));
    EXPECT_EQ(AiThoughtLink::keyFromUri("kestrova://thought/12"), "12");
    // Each of these breaks one rule: the key is zero, the path has a second segment, the UUID ends
    // in "g", which is no hex digit, or the scheme is not the app's own.
    for (const char* bad :
         {"kestrova://thought/0", "kestrova://thought/a/b",
          "kestrova://thought/0f8fad5b-d9cb-469f-a165-70867728950g", "https://thought/12"}) {
        EXPECT_EQ(AiThoughtLink::keyFromUri(bad), std::nullopt) << bad;
    }
}

// The limit is 48 characters as a reader counts them, with the ellipsis included: 48 fit
// unchanged, while 49 become 47 plus "…".
TEST(ThoughtLinkTest, LabelFormatterCountsGraphemes) {
    const std::string x48(48, 'x');
    EXPECT_EQ(kChatCitationLabels.format(x48), x48);
    EXPECT_EQ(kChatCitationLabels.format(x48 + "y"), std::string(47, 'x') + "…");
    const std::string family = "👨‍👩‍👧";  // several code points, one character
    std::string emojis;
    // Each family takes 18 bytes in UTF-8, so this string has 864 bytes yet still counts as 48
    // characters. A limit on bytes or code points would cut it.
    for (int i = 0; i < 48; ++i) {
        emojis += family;
    }
    EXPECT_EQ(kChatCitationLabels.format(emojis), emojis);
    // The fallback title is longer than the limit of 1 and is still returned whole.
    EXPECT_EQ((AiThoughtCitationLabelFormatter{1}.labelFor("   ", "", "")), "Untitled thought");
    // With room for one character the ellipsis takes it, and nothing of "body" is left.
    EXPECT_EQ((AiThoughtCitationLabelFormatter{1}.labelFor("body", "", "")), "…");
}

TEST(ThoughtLinkTest, ALabelWithAWebLinkReadsAsThePage) {
    const struct {
        const char* label;
        const char* shown;
    } cases[] = {
        {"https://example.org/recipes/tomato-soup", "tomato soup · example.org"},
        {"www.example.org/garden_plan.", "garden plan · example.org"},
        {"Soup idea https://example.org/tomato-soup", "Soup idea · tomato soup"},
        {"See [the recipe](https://example.org/tomato-soup) today",
         "See the recipe today · tomato soup"},
        // A relative or host-less target is not external.
        {"[notes](/local/path) stay", "[notes](/local/path) stay"},
        {"https:// nothing", "https:// nothing"},
        {"Plain title", "Plain title"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kNoteCitationLabels.format(c.label), c.shown) << c.label;
    }
    // A note titled by its link: the label a citation shows.
    EXPECT_EQ(kChatCitationLabels.labelFor("body", "", "https://example.org/recipes/tomato-soup"),
              "tomato soup · example.org");
}

// The anchor is compared in stages, from strict to loose: the whole line with its case, the whole
// line without regard to case, then a part of a line. A stage with one match decides, and one with
// several is ambiguous, since an edit must not land on a guessed line.
TEST(EditAnchorTest, FindTable) {
    // Wraps each line as a candidate whose id is its index, so "line-1" below means the second
    // string in the list.
    const auto found = [](std::string anchor, std::vector<std::string> lines) {
        std::vector<AiThoughtEditAnchorCandidate> candidates;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            candidates.push_back({"line-" + std::to_string(i), lines[i]});
        }
        return findThoughtEditAnchor(plainAnchorText(anchor), candidates);
    };
    EXPECT_EQ(found("## - [x] **Buy** milk", {"Buy milk"}),
              AiThoughtEditAnchorResult(AiThoughtEditAnchorFound{"line-0"}));
    // Both lines match when case is ignored, but only the second matches exactly, so there is no
    // ambiguity.
    EXPECT_EQ(found("milk", {"Milk", "milk"}),
              AiThoughtEditAnchorResult(AiThoughtEditAnchorFound{"line-1"}));
    EXPECT_EQ(found("MILK", {"Milk", "milk"}),
              AiThoughtEditAnchorResult(AiThoughtEditAnchorAmbiguous{}));
    // Both lines contain the anchor; the one equal to it wins.
    EXPECT_EQ(found("buy milk", {"buy milk", "buy milk now"}),
              AiThoughtEditAnchorResult(AiThoughtEditAnchorFound{"line-0"}));
    EXPECT_EQ(found("milk", {"buy milk", "buy milk now"}),
              AiThoughtEditAnchorResult(AiThoughtEditAnchorAmbiguous{}));
    EXPECT_EQ(found("bread", {"milk"}), AiThoughtEditAnchorResult(AiThoughtEditAnchorMissing{}));
    // A blank anchor would be contained in every line, so it has to count as missing.
    EXPECT_EQ(found("  ", {"milk"}), AiThoughtEditAnchorResult(AiThoughtEditAnchorMissing{}));

    // The blank line gives no candidate but still uses up its number, so "b" is line-2 and not
    // line-1.
    const auto lines = lineAnchorCandidates("a\n\nb");
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1].nodeId, "line-2");
    EXPECT_EQ(plainAnchorText("> 1. see [the plan](x) _now_"), "see the plan now");
}

TEST(EditAnchorTest, FormulaCells) {
    // The bold marks around the whole formula stay in force while the "*" inside is escaped;
    // otherwise Markdown could pair it with them as emphasis.
    EXPECT_EQ(formulaCellText("**=A1*2**"), " **=A1\\*2** ");
    // The bold is never closed, so the cell is not recognised as a formula and comes back
    // unchanged.
    EXPECT_EQ(formulaCellText("**=A1*2"), "**=A1*2");
    EXPECT_EQ(formulaCellText(" x "), " x ");
    // Escaping applies to cells of table rows only: "=a_b" changes, the already escaped pipe is
    // not escaped twice, and the "=" in the plain text line is left alone.
    EXPECT_EQ(escapeFormulaCells("| =a_b | x \\| y |\ntext =a*b"),
              "| =a\\_b | x \\| y |\ntext =a*b");
}

// Each case is one table row "| 1 | <cell> |" under a header; the cell's text and formula after
// the AI markdown became a document.
TEST(AiMarkdownToDocumentTest, EqualsCellsBecomeFormulasWithTheirOwnCharacters) {
    // An empty formula means that the cell must stay plain text.
    struct Case {
        std::string cell;
        std::string text;
        std::optional<std::string> formula;
    };
    const Case cases[] = {
        {"=A2*3", "=A2*3", "=A2*3"},     // "*" is no emphasis
        {"=a_b_c", "=a_b_c", "=a_b_c"},  // nor "_"
        {"**=SUM(A2:A3)**", "=SUM(A2:A3)", "=SUM(A2:A3)"},
        {"=IF(A2<3, [x], `y`)", "=IF(A2<3, [x], `y`)", "=IF(A2<3, [x], `y`)"},
        {"=A2 \\| B2", "=A2 | B2", "=A2 | B2"},  // an escaped pipe stays in its cell
        {"x =A2", "x =A2", std::nullopt},
        {"*=A2*", "=A2", "=A2"},  // not escaped, but its text begins with "="
        {" = ", "=", "="},
    };
    for (const auto& c : cases) {
        // The opening paragraph holds a formula-like text on purpose, to show that only table
        // cells are converted.
        const thought_editor::Document document =
            aiMarkdownToDocument("Intro =A1*2\n\n| N | V |\n| --- | --- |\n| 1 | " + c.cell + " |");
        ASSERT_EQ(document.size(), 2U) << c.cell;
        EXPECT_EQ(thought_editor::blockPlainText(*document.at(0)), "Intro =A1*2")
            << "lines outside tables stay as they are";
        const auto& table = *document.at(1);
        ASSERT_EQ(table.kind, thought_editor::BlockKind::Table) << c.cell;
        // Row 0 is the header, so row 1, column 1 is the cell under test. Column 0 holds the plain
        // "1", which must not become a formula.
        const auto& cell = *table.rows.at(1).at(1);
        EXPECT_EQ(thought_editor::blockPlainText(cell), c.text) << c.cell;
        const auto formula = formulas::tableCellFormulaOf(cell);
        EXPECT_EQ(formula ? std::optional(formula->source) : std::nullopt, c.formula) << c.cell;
        EXPECT_FALSE(formulas::tableCellFormulaOf(*table.rows.at(1).at(0)));
        EXPECT_EQ(documentHasFormulaCells(document), c.formula.has_value()) << c.cell;
    }
}

TEST(DraftTest, CommitTitlesAndEmptiness) {
    struct Persistence : AiDraftPersistence {
        Task<std::int64_t> createThought(std::string markdown, std::optional<std::int64_t>,
                                         std::string title) override {
            created.emplace_back(title, markdown);
            // The size is read after the append, so the first thought gets id 42.
            co_return 41 + static_cast<std::int64_t>(created.size());
        }
        std::vector<std::pair<std::string, std::string>> created;
    };
    auto persistence = std::make_shared<Persistence>();
    const AiDraftService service(persistence, [] { return std::string("u-1"); });
    // The title is blank, so the first line with text supplies it, trimmed. In the body, leading
    // blank lines and indentation go and CRLF becomes LF, but the two spaces after "Groceries"
    // stay, because in Markdown they mark a hard line break.
    const auto draft = service.createDraft("\n\n  Groceries  \r\nmilk", "  ");
    EXPECT_EQ(draft.markdown, "Groceries  \nmilk");
    EXPECT_EQ(runUntilComplete(service.commit(draft)).thoughtId, 42);
    EXPECT_EQ(persistence->created.back(),
              std::make_pair(std::string("Groceries"), draft.markdown));
    // With neither text nor title there is nothing to save, so the commit throws.
    EXPECT_THROW(runUntilComplete(service.commit(service.createDraft(" \r\n ", " "))),
                 AiChatStateError);
    // A title alone is enough; the thought is then created with an empty body.
    runUntilComplete(service.commit(service.createDraft("", "Only title")));
    EXPECT_EQ(persistence->created.back(),
              std::make_pair(std::string("Only title"), std::string()));
}

// A draft recorded on a reply replaces an earlier attachment of its id and goes last; other
// attachments stay as they were.
TEST(DraftTest, RecordingADraftAgainKeepsOneAttachmentAtTheEnd) {
    const auto database = notes::testing::openTestDatabase();
    AiIngestedAttachment image;
    image.id = "i1";
    image.mimeType = "image/png";
    image.bytes = std::vector<std::uint8_t>{1, 2, 3};
    const std::int64_t reply = runUntilComplete(
        db::insertAiChatMessage(*database, {.conversationId = "c1",
                                            .role = "assistant",
                                            .content = "Here",
                                            .status = "complete",
                                            .attachmentsJson = encodeAttachmentList({image})}));
    // Ids are handed out in order of creation: the Groceries draft is d1 and the Shop draft is d2.
    int next = 0;
    // No persistence is needed, as the drafts are created here but never committed.
    const AiDraftService service(nullptr, [&] { return "d" + std::to_string(++next); });
    const AiNoteDraft draft = service.createDraft("milk\r\neggs ", " Groceries ");
    runUntilComplete(recordDraftAttachment(*database, reply, draft));
    runUntilComplete(recordDraftAttachment(*database, reply, service.createDraft("tea", "Shop")));
    runUntilComplete(recordDraftAttachment(*database, reply, draft));
    const auto stored = decodeAttachmentList(
        runUntilComplete(db::getAiChatMessageById(*database, reply))->attachmentsJson);
    // Three recordings of two drafts leave two draft attachments plus the image. The second
    // recording of d1 moves it behind d2.
    ASSERT_EQ(stored.size(), 3U);
    EXPECT_EQ(stored[0], image);
    EXPECT_EQ(stored[1].id, "d2");
    EXPECT_EQ(stored[2].id, "d1");
    EXPECT_EQ(stored[2].kind, AiIngestedAttachmentKind::thoughtDraft);
    EXPECT_EQ(stored[2].label, "Groceries");
    EXPECT_EQ(stored[2].content, "milk\neggs");
    EXPECT_FALSE(stored[2].dismissed);
    runUntilComplete(recordDraftAttachment(*database, reply + 1, draft));  // no such row
}

TEST(ReasoningTest, DurationsAndSummary) {
    // Times are rounded to whole seconds before they are split into minutes: 59500 ms rounds to 60
    // s and reads "1 min 0 s", never "60 s". Anything under 1000 ms is "<1 s", though 999 would
    // round to 1.
    const std::pair<std::int64_t, const char*> durations[] = {
        {999, "<1 s"}, {1499, "1 s"}, {59499, "59 s"}, {59500, "1 min 0 s"}, {125000, "2 min 5 s"}};
    for (const auto& [ms, text] : durations) {
        EXPECT_EQ(formatReasoningDuration(ms), text) << ms;
    }
    AiMessageReasoning withThinking;
    withThinking.thinking = "hm";
    withThinking.durationMs = 4000;
    withThinking.thinkingMs = 2000;
    // When there is thinking text, the thinking time of 2 s is shown and not the total of 4 s.
    EXPECT_EQ(withThinking.summaryParts(), "Reasoned for 2 s");
    AiMessageReasoning steps;
    steps.durationMs = 4000;
    for (const char* tool : {"search", "read", "model"}) {
        steps.steps.push_back(AiReasoningStep{.tool = std::string(tool)});
    }
    steps.steps.push_back(AiReasoningStep{.failed = true, .tool = std::string("model")});
    // Four steps were added but three are counted. Without thinking, the total duration is used.
    EXPECT_EQ(steps.summaryParts(), "3 steps · 4 s");

    // A review on its own is enough content to survive the trip through JSON.
    const AiMessageReasoning reviewOnly = AiMessageReasoning{}.withReview("Memory updated", {"x"});
    EXPECT_EQ(AiMessageReasoning::tryParse(reviewOnly.toJson()), reviewOnly);
    // Details without a review text do not count as content, so parsing yields nothing.
    EXPECT_EQ(AiMessageReasoning::tryParse(AiMessageReasoning{}.withReview("", {"x"}).toJson()),
              std::nullopt);
}

// A model's answer is reduced to a bare title: thinking blocks, a "Title:" lead, Markdown marks,
// straight or curly quotes and closing punctuation go, runs of spaces shrink to one, and only the
// first line with text is used. If nothing remains, there is no title.
TEST(BackgroundReviewTest, CleanChatTitle) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"**Title:** \"Trip to Oslo.\"", "Trip to Oslo"},
        {"<think>hmm\nlong</think>\n\n  ## Budget   planning!  \nmore", "Budget planning"},
        {"Chat title: ‘Tax forms’", "Tax forms"},
        {"  \n ", std::nullopt},
        {"\"\"", std::nullopt},
    };
    for (const auto& [answer, title] : cases) {
        EXPECT_EQ(cleanChatTitle(std::string(answer)), title) << answer;
    }
    EXPECT_EQ(cleanChatTitle(std::nullopt), std::nullopt);
    const std::string seventy =
        "Planning the long summer journey across the northern coast by train ok";
    ASSERT_EQ(seventy.size(), 70U);
    const auto cut = cleanChatTitle(seventy);
    ASSERT_TRUE(cut);
    // The cut falls between words: 58 characters up to "coast" are kept and the ellipsis follows.
    EXPECT_EQ(*cut, "Planning the long summer journey across the northern coast…");
}

TEST(BackgroundReviewTest, ReviewNotesMergeDistinctLines) {
    // The first review already contains "Memory updated" as one of its parts, so it is not
    // appended again. Details are joined in order without duplicates.
    const auto [review, details] =
        mergeReviewNote("Memory updated · Skill created", {"a"}, "Memory updated", {"a", "b"});
    EXPECT_EQ(review, "Memory updated · Skill created");
    EXPECT_EQ(details, (std::vector<std::string>{"a", "b"}));
}

TEST(ReplyAlertTextTest, PreviewAndComposition) {
    // The citation vanishes, the link leaves only its text, and the space before the full stop is
    // closed up.
    EXPECT_EQ(replyNotificationText("**Bold** [thought:7] [the plan](kestrova://thought/7) ."),
              "Bold the plan.");
    EXPECT_EQ(replyNotificationText("```js\n```\n[thought:3]  \n"), "");
    // Heading, quote and list marks are dropped, and the lines are joined by single spaces to fit
    // a one-line preview.
    EXPECT_EQ(replyNotificationText("# Head\n> quote\n- item\n2) two"), "Head quote item two");
    const std::string long_(300, 'a');
    const std::string preview = replyNotificationText(long_);
    // The ellipsis comes on top of the 200 characters, unlike in citation labels, where it counts
    // towards the limit.
    EXPECT_EQ(preview, std::string(200, 'a') + "…");

    // The first argument marks the chat as sensitive; neither its title nor its text may then
    // appear in the notification.
    const auto sensitive = AiReplyAlerts::compose(true, "Secret", "complete", "text");
    EXPECT_EQ(sensitive.title, "Reply ready");
    EXPECT_EQ(sensitive.body, "Open Kestrova to read it.");
    // A reply of nothing but a code block has an empty preview, so a fixed sentence takes its
    // place.
    const auto empty = AiReplyAlerts::compose(false, "  Trip  ", "complete", "```\n```");
    EXPECT_EQ(empty.title, "Trip");
    EXPECT_EQ(empty.body, "Your reply is ready.");
    // For a failed reply the body is a fixed message, and the text "x" is not shown. Without a
    // chat title the general one is used.
    const auto failed = AiReplyAlerts::compose(false, std::nullopt, "error", "x");
    EXPECT_EQ(failed.title, "Reply ready");
    EXPECT_EQ(failed.body, "The reply could not be finished.");
}

}  // namespace
}  // namespace kestrova::ai
