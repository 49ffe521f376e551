// The edit command grammar against a note's lines, and the two proposal functions.
#include <gtest/gtest.h>

#include "features/ai/harness/tools/ai_note_proposals.h"
#include "notelib_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Checks note edits at two levels. The first test runs raw command strings through
// parseEditCommand against the lines of kNote and compares either the exact error or the resulting
// anchor, text and line. The fixture tests then call proposeNote and proposeEdit on a library
// backed by a fake source, with handlers that record what would reach the user. Both levels share
// kNote, and its line numbers carry the expectations: 2 is "second", 3 is blank, 4-7 hold the
// table, 8 is blank and 9 is "after".
const char* kNote =
    "Intro\nsecond\n\n| h1 | h2 |\n| --- | --- |\n| a | 1 |\n| b | 2 |\n\nafter\n\n";

TEST(EditCommandTest, CommandsAgainstTheNotesLines) {
    const auto lines = AiNoteLines::fromText(kNote);  // 9 lines
    struct Case {
        std::string command;
        std::string error;  // empty: expect `anchor` and `text`
        // Existing note text the edit attaches to. For a line inside a table it is the whole
        // table, not the single row.
        std::string anchor;
        std::string text;
        // Line the anchor was resolved to, which can differ from the one in the command: INSERT
        // AFTER 3 expects 2. APPEND has none.
        std::optional<int> line;
    };
    const std::string table = "| h1 | h2 |\n| --- | --- |\n| a | 1 |\n| b | 2 |";
    const std::vector<Case> cases = {
        {"APPEND\n\n    code line\n  more\n\n", "", "", "    code line\n  more", std::nullopt},
        {"APPEND", "The new text is missing below the command line.", "", "", std::nullopt},
        {"INSERT AFTER\nx",
         "The first line must be APPEND, INSERT AFTER <line>, or REPLACE <line>.", "", "",
         std::nullopt},
        {"INSERT AFTER 0\nx", "Line 0 does not exist. The note has lines 1 to 9.", "", "",
         std::nullopt},
        {"REPLACE 2\nnew", "", "second", "new", 2},
        {"REPLACE 3\nnew", "Line 3 is empty. Replace a line with text, or use INSERT AFTER.", "",
         "", std::nullopt},
        {"INSERT AFTER 3\nnew", "", "second", "new", 2},
        {"INSERT AFTER 8\nnew", "", table, "new", 7},
        {"REPLACE 6\n| a | 10 |\n| a2 | 11 |", "", table,
         "| h1 | h2 |\n| --- | --- |\n| a | 10 |\n| a2 | 11 |\n| b | 2 |", 6},
        {"REPLACE 4\n| H1 | H2 |\n| x | y |",
         "Line 4 is the header of the table on lines 4-7. Replace it with one header row.", "", "",
         std::nullopt},
        {"REPLACE 5\n| x | y |",
         "Line 5 is the \"| --- |\" line of the table on lines 4-7. Replace the header (line 4) or "
         "rows after line 5.",
         "", "", std::nullopt},
        {"INSERT AFTER 4\n| c | 3 |", "", table,
         "| h1 | h2 |\n| --- | --- |\n| c | 3 |\n| a | 1 |\n| b | 2 |", 4},
        {"INSERT AFTER 6\nplain",
         "Line 6 is inside the table on lines 4-7. To add rows there, give them as Markdown table "
         "rows starting with \"|\". To add text after the table, insert after line 7.",
         "", "", std::nullopt},
        {"INSERT AFTER 7\nplain", "", table, "plain", 7},
        {"REPLACE TABLE 1\n| x |\n| - |",
         "Line 1 is not in a table. Give a line of the table to change; table lines start with "
         "\"|\".",
         "", "", std::nullopt},
        {"REPLACE TABLE 6\n| x |\n| - |\nand a sentence",
         "For replace_table, text is the whole new table and nothing else: the header row, the "
         "\"| --- |\" line, then every row, the unchanged ones too.",
         "", "", std::nullopt},
        {"REPLACE TABLE 6\n| x |\n| - |", "", table, "| x |\n| - |", 6},
    };
    for (const auto& c : cases) {
        const auto parsed = parseEditCommand(c.command, lines);
        if (!c.error.empty()) {
            EXPECT_EQ(parsed.error, c.error) << c.command;
            continue;
        }
        // ASSERT leaves the test here, so a missing command is not dereferenced below; the cases
        // after it then do not run.
        ASSERT_TRUE(parsed.command) << c.command << ": " << parsed.error;
        EXPECT_EQ(parsed.command->anchor, c.anchor) << c.command;
        EXPECT_EQ(parsed.command->text, c.text) << c.command;
        EXPECT_EQ(parsed.command->line, c.line) << c.command;
    }
    EXPECT_EQ(parseEditCommand("REPLACE 1\nx", AiNoteLines()).error,
              "The note has 0 lines: no text, only its title. There is no line to replace or "
              "insert after. Use command append to add text.");
}

class ProposalsTest : public ::testing::Test {
  protected:
    ProposalsTest() {
        source->notes = {note(1, "Plan")};
        source->texts[1] = kNote;
        registry->markRead(1);
    }
    // Both lambdas capture this, so the returned object must not outlive the fixture. With false
    // the two handlers are null, which stands for a turn where proposals are switched off.
    AiNoteProposals proposals(bool withHandlers = true) {
        if (!withHandlers)
            return AiNoteProposals(library, nullptr, nullptr);
        return AiNoteProposals(
            library,
            [this](AiProposedNote n) -> Task<void> {
                drafts.push_back(std::move(n));
                co_return;
            },
            [this](AiProposedEdit e) -> Task<std::optional<std::string>> {
                // The edit is recorded before the answer is given, so a refused one lands in edits
                // too. refusal is read when the handler runs, which lets a test change it after
                // proposals() has returned.
                edits.push_back(std::move(e));
                co_return refusal;
            });
    }

    // Members initialize in declaration order: source and registry must stay above library, whose
    // initializer uses both.
    std::shared_ptr<FakeNoteSource> source = std::make_shared<FakeNoteSource>();
    std::shared_ptr<AiEvidenceRegistry> registry = std::make_shared<AiEvidenceRegistry>();
    std::shared_ptr<AiNoteLibrary> library = std::make_shared<AiNoteLibrary>(source, registry);
    std::vector<AiProposedNote> drafts;
    std::vector<AiProposedEdit> edits;
    // Empty means the edit handler accepts; a string is the reason it refuses.
    std::optional<std::string> refusal;
};

TEST_F(ProposalsTest, Drafts) {
    auto p = proposals();
    const auto shown = wait(p.proposeNote(
        {{"title", " Trip "}, {"text", "Per [source:1]; keep `arr[1]` and [docs][1].\n"}}));
    EXPECT_EQ(shown["result"],
              "The draft is shown to the user for review. It is not saved until "
              "the user saves it.");
    ASSERT_EQ(drafts.size(), 1u);
    // The citation changes from source to thought, while inline code and a reference link that
    // also contain [1] stay as written. The final newline is trimmed.
    EXPECT_EQ(drafts[0].text, "Per [thought:1]; keep `arr[1]` and [docs][1].");
    EXPECT_EQ(wait(p.proposeNote({{"title", "x"}}))["code"], "invalid_draft");
    // The table has one column, so =B9 points outside it and the table check refuses the draft.
    EXPECT_EQ(wait(p.proposeNote({{"title", "x"}, {"text", "| a |\n|---|\n| =B9 |"}}))["code"],
              "invalid_table");
    EXPECT_EQ(wait(proposals(false).proposeNote({{"title", "x"}, {"text", "y"}}))["result"],
              "Drafting notes is off on this turn.");
    EXPECT_EQ(drafts.size(), 1u);
}

TEST_F(ProposalsTest, Edits) {
    auto p = proposals();
    const auto renamed = wait(p.proposeEdit({{"path", "Plan"}, {"title", "#   Big   plan "}}));
    EXPECT_EQ(renamed["ok"], true);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].title, "Big plan");
    EXPECT_FALSE(edits[0].kind);
    EXPECT_EQ(edits[0].summary, "Rename the note.");
    // A pure rename needs no line of the note, so its text must not be fetched.
    EXPECT_EQ(source->textReads, 0);

    // A title equal to the current one after trimming counts as no change. Text without a command
    // gives invalid_edit on its own, but invalid_command when a new title comes with it. append
    // needs text, and insert_after needs a line as well.
    const std::vector<std::pair<Json, std::string>> refused = {
        {{{"path", "Nope"}, {"title", "x"}}, "note_not_found"},
        {{{"path", "Plan"}}, "invalid_edit"},
        {{{"path", "Plan"}, {"title", " Plan "}}, "invalid_edit"},
        {{{"path", "Plan"}, {"text", "words"}}, "invalid_edit"},
        {{{"path", "Plan"}, {"title", "New"}, {"text", "words"}}, "invalid_command"},
        {{{"path", "Plan"}, {"command", "append"}}, "invalid_edit"},
        {{{"path", "Plan"}, {"command", "insert_after"}, {"text", "x"}}, "invalid_edit"},
    };
    for (const auto& [args, code] : refused)
        EXPECT_EQ(wait(p.proposeEdit(args))["code"], code) << args.dump();

    const auto replaced = wait(p.proposeEdit({{"path", "Plan"},
                                              {"title", "  # Kept marker"},
                                              {"command", "replace"},
                                              {"line", 2},
                                              {"text", "cites [source:1]"}}));
    EXPECT_EQ(replaced["result"],
              "The change is shown to the user in the note. It is not applied "
              "until the user accepts it.");
    // This reference points into the vector and may dangle once another edit is pushed, so it must
    // not be read after the refused call below.
    const auto& edit = edits.back();
    // Two spaces stand before the marker here, so it is kept; in "#   Big   plan " the marker was
    // the first character and was removed.
    EXPECT_EQ(edit.title, "# Kept marker");
    EXPECT_EQ(edit.kind, AiProposedEditKind::replace);
    EXPECT_EQ(edit.anchor, "second");
    EXPECT_EQ(edit.text, "cites [thought:1]");
    EXPECT_EQ(edit.summary, "Rename the note. Replace line 2.");

    refusal = "The note changed.";
    const auto rejected =
        wait(p.proposeEdit({{"path", "Plan"}, {"command", "append"}, {"text", "x"}}));
    EXPECT_EQ(rejected["code"], "edit_rejected");
    EXPECT_EQ(rejected["result"], "The note changed.");
}

}  // namespace
}  // namespace kestrova::ai::testing
