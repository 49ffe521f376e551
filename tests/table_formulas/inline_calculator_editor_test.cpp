// The calculator in the editor: candidates at the caret, replace ranges, applied answers, the
// cell adapter, the bar's labels and the stored settings.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/prefs/preferences_store.h"
#include "document/editor.h"
#include "document/formulas/inline_calculator_editor.h"

namespace kestrova::calculator {
namespace {

using thought_editor::AttributedText;
using thought_editor::BlockPtr;
using thought_editor::Document;
using thought_editor::DocumentSelection;
using thought_editor::Editor;
using thought_editor::makeParagraph;

// The type decides whether the calculator looks at the block at all; "code" makes a code block.
BlockPtr para(const char* text, const char* id, const char* type = "paragraph") {
    return makeParagraph(AttributedText::fromUtf8(text), type, id);
}
// The offset is passed on unchecked, which lets a test place the caret past the end of a block.
DocumentSelection caretAt(const char* id, std::size_t offset) {
    return DocumentSelection::collapsed({id, offset});
}

TEST(CalculatorCandidate, OnlyAtTheEndOfANonBlankLineOutsideCode) {
    const Document doc({para("intro\nx = 4", "a"), para("y = 100", "code", "code"),
                        para("first\n2+3  \nlast", "b"), para("2+3 apples", "c")});
    // Caret after "2+3" with spaces after it: a candidate with the earlier lines that may assign.
    auto candidate = inlineCalculatorCandidateAt(doc, caretAt("b", 9));
    // Offset 9 is 6 for "first" and its line break plus 3 for the expression. The spaces behind
    // the caret do not prevent a candidate and are not part of its line.
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->line, u"2+3");
    // Of the lines above the caret only the assignment is kept: intro and first assign nothing,
    // and y = 100 sits in a code block.
    EXPECT_EQ(candidate->earlierLines, (std::vector<std::string>{"x = 4"}));
    // Text after the caret on the same line, a code block, an expanded selection: none.
    EXPECT_FALSE(inlineCalculatorCandidateAt(doc, caretAt("c", 3)));
    // The caret is at the very end of y = 100, so the block type alone rules it out.
    EXPECT_FALSE(inlineCalculatorCandidateAt(doc, caretAt("code", 7)));
    EXPECT_FALSE(inlineCalculatorCandidateAt(doc, DocumentSelection{{"a", 0}, {"a", 5}}));
    // An offset beyond the block's text yields no candidate rather than being pulled back to the
    // end.
    EXPECT_FALSE(inlineCalculatorCandidateAt(doc, caretAt("b", 99)));
    // Variables of earlier lines reach the answer.
    const Document vars({para("x = 4", "a"), para("x*2", "b")});
    // The optional candidate goes straight into the evaluation, and the variable comes from the
    // block above: x is 4, so x*2 gives 8.
    const auto answered = evaluateCandidate(inlineCalculatorCandidateAt(vars, caretAt("b", 3)), {});
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->result->valueText, "8");
}

// A line, the way its answer is accepted, and the text the whole block must hold afterwards.
struct Applied {
    const char* line;
    InlineCalculatorAcceptance acceptance;
    const char* text;
};

TEST(CalculatorCandidate, AppendAndReplaceRewriteTheLine) {
    // Replace swaps only the expression, so "total " survives. Append does not repeat an equals
    // sign already typed: "2+3 = " becomes "2+3 = 5". A conversion keeps its unit in both forms.
    const std::vector<Applied> cases = {
        {"2+3", InlineCalculatorAcceptance::append, "2+3 = 5"},
        {"2+3", InlineCalculatorAcceptance::replace, "5"},
        {"total 2+3", InlineCalculatorAcceptance::replace, "total 5"},
        {"5 km in mi", InlineCalculatorAcceptance::append, "5 km in mi = 3.11 mi"},
        {"5 km in mi", InlineCalculatorAcceptance::replace, "3.11 mi"},
        {"2+3 = ", InlineCalculatorAcceptance::append, "2+3 = 5"},
    };
    for (const auto& c : cases) {
        const std::string line = c.line;
        // The byte length serves as the caret offset, which holds only because the test lines are
        // plain ASCII.
        Editor editor(Document({para(c.line, "p")}), caretAt("p", line.size()));
        auto candidate = evaluateCandidate(
            inlineCalculatorCandidateAt(editor.document(), editor.selection()), {});
        ASSERT_TRUE(candidate) << c.line;
        // The requests are built for the current selection and then run by the editor, so the text
        // and the caret change together.
        editor.execute(
            inlineCalculatorAcceptRequests(*candidate, editor.selection(), c.acceptance));
        EXPECT_EQ(editor.document().at(0)->text.toUtf8(), c.text) << c.line;
        const std::size_t end = editor.document().at(0)->text.length();
        // The caret must end up behind the new text, whether the line grew or shrank.
        EXPECT_EQ(editor.selection(), caretAt("p", end)) << c.line;
        // The new line has no answer of its own.
        if (c.acceptance == InlineCalculatorAcceptance::append) {
            EXPECT_FALSE(evaluateCandidate(
                inlineCalculatorCandidateAt(editor.document(), editor.selection()), {}));
        }
    }
}

// The candidate is computed with the caret at 3 and accepted with it at 1. The mismatch gives an
// empty request list, so an answer that arrives late cannot change text the user has moved away
// from.
TEST(CalculatorCandidate, AStaleCaretAppliesNothing) {
    Editor editor(Document({para("2+3", "p")}), caretAt("p", 3));
    auto candidate =
        evaluateCandidate(inlineCalculatorCandidateAt(editor.document(), editor.selection()), {});
    ASSERT_TRUE(candidate);
    EXPECT_TRUE(inlineCalculatorAcceptRequests(*candidate, caretAt("p", 1),
                                               InlineCalculatorAcceptance::append)
                    .empty());
    // The replace range comes from the candidate alone, so it is still available and covers all of
    // 2+3.
    const auto range = inlineCalculatorReplaceRange(*candidate);
    ASSERT_TRUE(range);
    EXPECT_EQ(*range, (CalculatorTextRange{0, 3}));
}

// The append label is the first text, trimmed, behind three dots. When that text is the bare
// value, an equals sign is put in between, so "5" gives "... = 5" while "later", which differs
// from the value 5, gives "... later". Blank text leaves just the dots. The replace label is the
// value itself.
TEST(CalculatorBar, LabelsFollowTheAnswer) {
    EXPECT_EQ(appendActionLabel({" = 5", "5", "2+3", "k"}), "... = 5");
    EXPECT_EQ(appendActionLabel({"5", "5", "2+3=", "k"}), "... = 5");
    EXPECT_EQ(appendActionLabel({" = 3.11 mi", "3.11 mi", "5 km", "k"}), "... = 3.11 mi");
    EXPECT_EQ(appendActionLabel({"  ", "5", "x", "k"}), "...");
    EXPECT_EQ(appendActionLabel({"x = 3", "x = 3", "x", "k"}), "... = x = 3");
    EXPECT_EQ(appendActionLabel({"later", "5", "x", "k"}), "... later");
    EXPECT_EQ(replaceActionLabel({" = 5", "5", "2+3", "k"}), "5");
}

TEST(CellCalculator, SuggestionsAndEdits) {
    InlineCalculatorSettings settings;
    // The arguments are the texts that may define variables, the caret, the settings and the
    // cell's own text.
    auto s = cellCalculatorSuggestion({}, 3, settings, u"2+3");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->result.valueText, "5");
    EXPECT_EQ(s->expressionRange, (CalculatorTextRange{0, 3}));
    const auto append = s->editFor(InlineCalculatorAcceptance::append);
    // Appending is an insertion at the caret, hence the empty range. The edit's caret counts from
    // the start of the resulting text: 3 plus the four characters of " = 5" is 7.
    EXPECT_EQ(append.range, (CalculatorTextRange{3, 3}));
    EXPECT_EQ(append.text, u" = 5");
    EXPECT_EQ(append.caret, 7u);
    const auto replace = s->editFor(InlineCalculatorAcceptance::replace);
    EXPECT_EQ(replace.range, (CalculatorTextRange{0, 3}));
    EXPECT_EQ(replace.text, u"5");
    EXPECT_EQ(replace.caret, 1u);
    // The key joins an offset to the result's key, so an equal answer at another offset gets a
    // different key.
    EXPECT_EQ(s->autoInsertKey(), "3:" + s->result.key);

    // Text after the caret; a second line alone; a variable from another cell; mode off.
    EXPECT_FALSE(cellCalculatorSuggestion({}, 3, settings, u"2+3 apples"));
    auto second = cellCalculatorSuggestion({}, 5, settings, u"a\n2*4");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->result.valueText, "8");
    // Only the caret's line is evaluated, but the range counts from the start of the cell: "a" and
    // the line break put 2*4 at 2 to 5.
    EXPECT_EQ(second->expressionRange, (CalculatorTextRange{2, 5}));
    // An assignment in another cell's text supplies rate, and the empty text beside it does no
    // harm.
    auto variable = cellCalculatorSuggestion({"rate = 3", ""}, 6, settings, u"rate*2");
    ASSERT_TRUE(variable);
    EXPECT_EQ(variable->result.valueText, "6");
    settings.mode = InlineCalculatorMode::off;
    EXPECT_FALSE(cellCalculatorSuggestion({}, 3, settings, u"2+3"));
    // Suggestions are switched on again so that the next two refusals come from the caret, first
    // missing and then past the end, and not from the mode.
    settings.mode = InlineCalculatorMode::suggest;
    EXPECT_FALSE(cellCalculatorSuggestion({}, std::nullopt, settings, u"2+3"));
    EXPECT_FALSE(cellCalculatorSuggestion({}, 9, settings, u"2+3"));
}

TEST(CalculatorSettings, StoredFormsReadBackAndUnknownsReadAsDefaults) {
    // The process id keeps runs at the same time apart, and the removal clears anything left by an
    // earlier process with the same id.
    const auto dir =
        std::filesystem::temp_directory_path() / ("calc-settings-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        // The inner scope ends the store's life before the directory is deleted below.
        PreferencesStore store(dir);
        // Nothing is stored yet, so this is the default. The unknown words written next must read
        // back as defaults too, not fail.
        EXPECT_EQ(loadInlineCalculatorSettings(store).mode, InlineCalculatorMode::suggest);
        store.setString(kCalculatorModeKey, "bogus");
        store.setString(kCalculatorAngleModeKey, "grads");
        EXPECT_EQ(loadInlineCalculatorSettings(store).mode, InlineCalculatorMode::suggest);
        EXPECT_EQ(loadInlineCalculatorSettings(store).angleMode,
                  InlineCalculatorAngleMode::degrees);

        // The controller works on the store through a pointer, so the store must outlive it; the
        // order of declaration sees to that.
        EditorInlineCalculatorSettingsController controller(&store);
        controller.setMode(InlineCalculatorMode::insert);
        controller.setShiftEnterMode(InlineCalculatorShiftEnterMode::replace);
        controller.setAngleMode(InlineCalculatorAngleMode::radians);
        controller.setEnableUnitConversion(false);
        // Settings are stored as words, and these strings are what later loads depend on. Renaming
        // one would make saved settings read as defaults.
        EXPECT_EQ(store.getString(kCalculatorModeKey), "insert");
        EXPECT_EQ(store.getString(kCalculatorShiftEnterModeKey), "replace");
        const auto loaded = loadInlineCalculatorSettings(store);
        EXPECT_EQ(loaded.mode, InlineCalculatorMode::insert);
        EXPECT_EQ(loaded.angleMode, InlineCalculatorAngleMode::radians);
        EXPECT_EQ(loaded.shiftEnterMode, InlineCalculatorShiftEnterMode::replace);
        EXPECT_FALSE(loaded.enableUnitConversion);
        // Currency conversion was never set and keeps its default, so switching off units does not
        // affect it.
        EXPECT_TRUE(loaded.enableCurrencyConversion);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::calculator
