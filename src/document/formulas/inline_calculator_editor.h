#pragma once
// The inline calculator as the editor uses it: the stored settings, the line at the caret of a
// paragraph or a table cell that the calculator is asked about, the text an accepted answer
// writes, and the labels of the suggestion bar. Offsets are UTF-16 code units of the block
// or cell text (placeholders counted).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/editor.h"
#include "document/formulas/inline_calculator_engine.h"

namespace kestrova {
class PreferencesStore;
}

namespace kestrova::calculator {

enum class InlineCalculatorAcceptance { append, replace };

inline constexpr const char* kCalculatorModeKey = "editor_inline_calculator_mode_v1";
inline constexpr const char* kCalculatorAngleModeKey = "editor_inline_calculator_angle_mode_v1";
inline constexpr const char* kCalculatorShiftEnterModeKey =
    "editor_inline_calculator_shift_enter_mode_v1";
inline constexpr const char* kCalculatorUnitConversionKey =
    "editor_inline_calculator_unit_conversion_v1";
inline constexpr const char* kCalculatorCurrencyConversionKey =
    "editor_inline_calculator_currency_conversion_v1";

// The stored settings; anything unreadable reads as its default.
InlineCalculatorSettings loadInlineCalculatorSettings(const PreferencesStore& store);

// Holds the current settings and writes each change's one key at once.
class EditorInlineCalculatorSettingsController {
  public:
    explicit EditorInlineCalculatorSettingsController(PreferencesStore* store);
    const InlineCalculatorSettings& settings() const { return settings_; }
    void setMode(InlineCalculatorMode mode);
    void setAngleMode(InlineCalculatorAngleMode mode);
    void setShiftEnterMode(InlineCalculatorShiftEnterMode mode);
    void setEnableUnitConversion(bool value);
    void setEnableCurrencyConversion(bool value);

  private:
    PreferencesStore* store_;
    InlineCalculatorSettings settings_;
};

// The line a caret ends: its text up to the caret and where it starts. None unless the caret
// stands at the end of a non-blank line (white space after it ignored).
struct CalculatorLineAtCaret {
    std::u16string line;
    std::size_t lineStart = 0;
};
std::optional<CalculatorLineAtCaret> calculatorLineAtCaret(const std::u16string& text,
                                                           std::size_t caret);

// The paragraph candidate: the caret's text block, its line and the earlier lines of the note
// that may assign a variable (those with an equals sign; code blocks left out).
struct InlineCalculatorCandidate {
    std::string nodeId;
    std::size_t caretOffset = 0;
    std::u16string line;
    std::vector<std::string> earlierLines;
    std::optional<InlineCalculatorResult> result;
};
std::optional<InlineCalculatorCandidate> inlineCalculatorCandidateAt(
    const thought_editor::Document& document,
    const std::optional<thought_editor::DocumentSelection>& selection);
// The candidate with the engine's answer; none when there is no candidate or no answer.
std::optional<InlineCalculatorCandidate> evaluateCandidate(
    std::optional<InlineCalculatorCandidate> candidate, const InlineCalculatorSettings& settings);

// The range (in the candidate's block) that `replace` writes over: from the last place of the
// expression in the line to the caret.
struct CalculatorTextRange {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const CalculatorTextRange&, const CalculatorTextRange&) = default;
};
std::optional<CalculatorTextRange> inlineCalculatorReplaceRange(
    const InlineCalculatorCandidate& candidate);

// The editor requests that apply an answer (one transaction); empty when nothing applies
// because the caret moved or the text to write is empty.
std::vector<thought_editor::RequestPtr> inlineCalculatorAcceptRequests(
    const InlineCalculatorCandidate& candidate,
    const std::optional<thought_editor::DocumentSelection>& selection,
    InlineCalculatorAcceptance acceptance);

// Labels of the bar's two actions.
std::string appendActionLabel(const InlineCalculatorResult& result);
inline std::string replaceActionLabel(const InlineCalculatorResult& result) {
    return result.valueText;
}
inline constexpr const char* kShiftEnterHint = "Shift+Enter";

// --- table cells ---

struct InlineCalculatorInputEdit {
    CalculatorTextRange range;
    std::u16string text;
    std::size_t caret = 0;
};

struct InlineCalculatorInputSuggestion {
    std::u16string text;
    std::size_t caretOffset = 0;
    CalculatorTextRange expressionRange;
    InlineCalculatorResult result;

    InlineCalculatorInputEdit editFor(InlineCalculatorAcceptance acceptance) const;
    std::string autoInsertKey() const;
};

// A cell's suggestion: the other cells' texts stand for the earlier lines of a note.
std::optional<InlineCalculatorInputSuggestion> cellCalculatorSuggestion(
    const std::vector<std::string>& otherCellTexts, std::optional<std::size_t> caret,
    const InlineCalculatorSettings& settings, const std::u16string& text);

}  // namespace kestrova::calculator
