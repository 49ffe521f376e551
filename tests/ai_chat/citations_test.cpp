// Citations written into notes and the model's edit proposals: labels, dropped citations, the
// sensitive scope of a turn, and the checks of an edit against the note as it is now.
#include "db/tables/ai_thought_link.h"
#include "features/ai/chat/services/ai_chat_citation_links.h"
#include "session_fixture.h"

namespace kestrova::ai::testing {
namespace {

TEST(CitationLinks, CitationsBecomeLabelledLinks) {
    // The keys are the citation ids as text. Both labels hold characters that the link text
    // replaces: the middle dot and the bar become "-", and square brackets become round ones.
    const std::map<std::string, std::string> labels = {{"7", "Plans · 2024"}, {"8", "A | [B]"}};
    struct Case {
        std::string in;
        std::string out;
    };
    // A citation without a label is removed together with the spaces before it, so "see
    // [thought:9]." ends as "see."; a known one keeps both spaces. Code spans, escaped brackets,
    // existing links and text after an open "[[" are left alone.
    const std::vector<Case> cases = {
        {"see  [thought:9].", "see."},
        {"see  [thought:7].", "see  [Plans - 2024](kestrova://thought/7)."},
        {"[thought:8]", "[A - (B)](kestrova://thought/8)"},
        {"`[thought:7]` and \\[thought:7] and [thought:7](x)",
         "`[thought:7]` and \\[thought:7] and [thought:7](x)"},
        {"[[see [thought:7]", "[[see [thought:7]"},
        {"no citations", "no citations"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(citationsToLinks(c.in, labels), c.out) << c.in;
    }
    // A label of nothing but whitespace falls back to a fixed word, since a link without text
    // could not be seen.
    EXPECT_EQ(db::AiThoughtLink::cleanLabel("  \n "), "Thought");
}

TEST(CitationLinks, LabelOfACitedNote) {
    // The arguments are body, preview and title, and they are tried from last to first. Blank ones
    // are skipped, and runs of whitespace shrink to one space.
    EXPECT_EQ(thoughtCitationLabel("body", "  ", "  A   title "), "A title");
    EXPECT_EQ(thoughtCitationLabel("body", "Preview", ""), "Preview");
    EXPECT_EQ(thoughtCitationLabel(" the\nbody ", std::nullopt, std::nullopt), "the body");
    EXPECT_EQ(thoughtCitationLabel("", "", ""), "Untitled thought");
    const std::string eighty(80, 'x');
    // The limit is 80 characters: 80 fit as they are, while 81 become 79 and the ellipsis, which
    // is 80 again.
    EXPECT_EQ(thoughtCitationLabel("", "", eighty), eighty);
    EXPECT_EQ(thoughtCitationLabel("", "", eighty + "y"), std::string(79, 'x') + "…");
    // A family emoji made of several code points counts as one character.
    const std::string family =
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    // The emoji takes 18 bytes but counts as one, so with "ab" it makes exactly 3. One letter more
    // makes 4, which is cut to the emoji, "a" and the ellipsis.
    EXPECT_EQ(thoughtCitationLabel("", "", family + "ab", 3), family + "ab");
    EXPECT_EQ(thoughtCitationLabel("", "", family + "abc", 3), family + "a…");
}

// Replaces the ports for looking up notes with fixed answers and records what the controller asks
// for and proposes, so the tests can check both.
class NoteEditsTest : public SessionTest {
  protected:
    NoteEditsTest() {
        ports.resolveThought =
            [this](std::string key, bool includeSensitive) -> Task<std::optional<AiCitedThought>> {
            // The suffix "+s" marks a lookup that was allowed to see sensitive notes.
            asked.push_back(key + (includeSensitive ? "+s" : ""));
            if (key == "1") {
                co_return AiCitedThought{1, "11111111-2222-4333-8444-555555555555", "Groceries",
                                         std::nullopt, "milk"};
            }
            // Note 2 is found only when sensitive notes are included. Its second field is empty,
            // so a link to it has to use the local id.
            if (key == "2" && includeSensitive) {
                co_return AiCitedThought{2, "", "Diagnosis", std::nullopt, "private"};
            }
            co_return std::nullopt;
        };
        // Note 5 holds "- milk" twice, which makes that line ambiguous as an anchor, and note 6
        // has a title but no text. Any other id is not found.
        ports.thoughtById = [](std::int64_t id) -> Task<std::optional<AiEditableThought>> {
            if (id == 5) {
                co_return AiEditableThought{5, "List",
                                            "# List\n- milk\n- eggs\n- milk\n| a | b |\n", ""};
            }
            if (id == 6) {
                co_return AiEditableThought{6, "Empty", "", ""};
            }
            co_return std::nullopt;
        };
        ports.addEditProposal = [this](AiThoughtEditProposal p) { proposals.push_back(p); };
    }
    std::vector<std::string> asked;
    std::vector<AiThoughtEditProposal> proposals;
};

TEST_F(NoteEditsTest, CitationsStayWithinTheTurnsSensitiveScope) {
    auto c = make();
    const std::string text = "Buy [thought:1] and see [thought:2].";
    EXPECT_EQ(wait(c->linkifyCitations(text)),
              "Buy [Groceries](kestrova://thought/11111111-2222-4333-8444-555555555555) and see.");
    // Note 2 was looked up without the sensitive scope and not found, so its citation and the
    // space before it are gone from the text.
    EXPECT_EQ(asked, (std::vector<std::string>{"1", "2"}));
    // A chat that may read sensitive notes links the sensitive one by its local id.
    wait(c->setChatModel("minicpm5-1b"));
    AiChatModelSettings sensitive = c->currentSettings();
    sensitive.includeSensitiveThoughts = true;
    wait(settingsStore->saveDefaultChatSettings(sensitive));
    // A second controller is made after the settings are saved, so that it starts with the changed
    // defaults.
    auto reading = make();
    EXPECT_EQ(wait(reading->linkifyCitations("[thought:2]")), "[Diagnosis](kestrova://thought/2)");
    // While sensitive notes are hidden, no chat reads them.
    sensitiveHidden = true;
    // The same controller is used, so hiding takes effect at the next lookup even though its own
    // settings still include sensitive notes.
    EXPECT_EQ(wait(reading->linkifyCitations("x [thought:2]")), "x");
}

TEST_F(NoteEditsTest, EditProposalsAreCheckedAgainstTheNote) {
    auto c = make();
    struct Case {
        AiProposedThoughtEdit edit;
        std::optional<std::string> refusal;
    };
    // An empty refusal means that the edit is accepted. The refused edits fail on the note, the
    // anchor or the text, and the anchor "eggs" shows that a line can be named without its list
    // marker.
    const std::vector<Case> cases = {
        {{.thoughtId = 99, .command = "append", .text = "x"}, "That note is no longer available."},
        {{.thoughtId = 5, .command = "replaceTable", .anchor = "| x | y |", .text = "t"},
         "That table is not in the note as it is now. Read the note again and give a line of the "
         "table."},
        {{.thoughtId = 6, .command = "replace", .anchor = "milk", .text = "t"},
         "The note has 0 lines: no text, only its title. Use command append to add text."},
        {{.thoughtId = 5, .command = "replace", .anchor = "bread", .text = "t"},
         "That line is not in the note as it is now. Read the note again and give the line "
         "number."},
        {{.thoughtId = 5, .command = "insertAfter", .anchor = "- milk", .text = "t"},
         "That line appears more than once in the note. Choose a line whose text is unique, or "
         "append instead."},
        {{.thoughtId = 5, .command = "append", .text = "  "}, "The change has no text."},
        {{.thoughtId = 5, .command = "replace", .anchor = "eggs", .text = "ham [thought:1]"},
         std::nullopt},
        {{.thoughtId = 5, .newTitle = "Shopping"}, std::nullopt},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(wait(c->proposeEdit(k.edit)), k.refusal) << k.edit.anchor;
    }
    // Only the last two cases are accepted, so a refused edit never reaches the port.
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_EQ(proposals[0].operation, "replace");
    // Citations in the new text are turned into links before the proposal is handed on.
    EXPECT_EQ(proposals[0].newText,
              "ham [Groceries](kestrova://thought/11111111-2222-4333-8444-555555555555)");
    EXPECT_TRUE(proposals[0].id.starts_with("edit-"));
    EXPECT_EQ(proposals[0].noteTitle, "List");  // the pending edit's card names the note
    // A change of title alone carries no operation, and its text stays empty.
    EXPECT_FALSE(proposals[1].operation);
    EXPECT_EQ(proposals[1].newTitle, "Shopping");
    EXPECT_EQ(proposals[1].newText, "");
}

}  // namespace
}  // namespace kestrova::ai::testing
