/*
 * Links the calculator engine to two places where text is typed, note paragraphs and table cells,
 * and keeps its settings in the preferences store. For a paragraph, control runs from the document
 * selection to a candidate, through the engine to a result, and then to a list of editor requests.
 * For a cell the same line lookup and engine call yield a suggestion, which is turned into a plain
 * text edit. Both paths share one rule: the evaluated line ends at the caret, so a range to
 * replace also ends there. Engine texts are UTF-8 while offsets count UTF-16 units, so conversions
 * happen at each crossing.
 */
#include "document/formulas/inline_calculator_editor.h"

#include "core/prefs/preferences_store.h"
#include "core/text/utf.h"
#include "document/block_edit_requests.h"
#include "document/editor.h"

namespace kestrova::calculator {

using text::fromUtf16;
using text::toUtf16;
using text::utf16Length;

namespace {

// The line feed is left out because it separates lines; isBlank accepts it on its own. Each listed
// character fits one UTF-16 unit, so no surrogate pairs need joining.
bool isBlankChar(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x00A0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool isBlank(std::u16string_view text) {
    for (char16_t c : text) {
        if (!isBlankChar(c) && c != u'\n') {
            return false;
        }
    }
    // Empty text counts as blank. calculatorLineAtCaret relies on this twice: an empty line gives
    // no candidate, and a caret at the very end of the text passes the test of what follows it.
    return true;
}

// Only lines with an equals sign can assign a variable, so only those are converted: after a
// long paste every earlier line of the note passes here (200 000 conversions held a turn of the
// main loop for over 100 ms).
void splitAssigningLines(std::u16string_view text, std::vector<std::string>& into) {
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find(u'\n', start);
        const auto line = text.substr(
            start, nl == std::u16string_view::npos ? std::u16string_view::npos : nl - start);
        if (line.find(u'=') != std::u16string_view::npos) {
            into.push_back(fromUtf16(line));
        }
        if (nl == std::u16string_view::npos) {
            return;
        }
        // After a trailing line feed this equals the text's size. That is still a valid start for
        // find and substr, so the last pass sees an empty line and returns.
        start = nl + 1;
    }
}

// These spellings must match the ones loadInlineCalculatorSettings compares with, or a saved mode
// would read back as suggest.
const char* modeName(InlineCalculatorMode mode) {
    switch (mode) {
        case InlineCalculatorMode::off:
            return "off";
        case InlineCalculatorMode::insert:
            return "insert";
        case InlineCalculatorMode::suggest:
            break;
    }
    return "suggest";
}

}  // namespace

InlineCalculatorSettings loadInlineCalculatorSettings(const PreferencesStore& store) {
    InlineCalculatorSettings s;
    const auto mode = store.getString(kCalculatorModeKey);
    // A stored text other than "off" or "insert" selects suggest, so adding a mode means extending
    // both this chain and modeName.
    s.mode = mode == "off"      ? InlineCalculatorMode::off
             : mode == "insert" ? InlineCalculatorMode::insert
                                : InlineCalculatorMode::suggest;
    s.angleMode = store.getString(kCalculatorAngleModeKey) == "radians"
                      ? InlineCalculatorAngleMode::radians
                      : InlineCalculatorAngleMode::degrees;
    s.shiftEnterMode = store.getString(kCalculatorShiftEnterModeKey) == "replace"
                           ? InlineCalculatorShiftEnterMode::replace
                           : InlineCalculatorShiftEnterMode::append;
    s.enableUnitConversion = store.getBool(kCalculatorUnitConversionKey).value_or(true);
    s.enableCurrencyConversion = store.getBool(kCalculatorCurrencyConversionKey).value_or(true);
    return s;
}

// A null store is allowed: the defaults apply and changes live in memory. The pointer is kept but
// not owned, so a given store has to outlive the controller.
EditorInlineCalculatorSettingsController::EditorInlineCalculatorSettingsController(
    PreferencesStore* store)
    : store_(store),
      settings_(store ? loadInlineCalculatorSettings(*store) : InlineCalculatorSettings{}) {}

void EditorInlineCalculatorSettingsController::setMode(InlineCalculatorMode mode) {
    // The memory copy changes first and regardless of the store, so settings() reports the new
    // mode even when nothing can be saved. The other setters follow the same order.
    settings_.mode = mode;
    if (store_) {
        store_->setString(kCalculatorModeKey, modeName(mode));
    }
}

void EditorInlineCalculatorSettingsController::setAngleMode(InlineCalculatorAngleMode mode) {
    settings_.angleMode = mode;
    if (store_) {
        store_->setString(kCalculatorAngleModeKey,
                          mode == InlineCalculatorAngleMode::radians ? "radians" : "degrees");
    }
}

void EditorInlineCalculatorSettingsController::setShiftEnterMode(
    InlineCalculatorShiftEnterMode mode) {
    settings_.shiftEnterMode = mode;
    if (store_) {
        store_->setString(kCalculatorShiftEnterModeKey,
                          mode == InlineCalculatorShiftEnterMode::replace ? "replace" : "append");
    }
}

void EditorInlineCalculatorSettingsController::setEnableUnitConversion(bool value) {
    settings_.enableUnitConversion = value;
    if (store_) {
        store_->setBool(kCalculatorUnitConversionKey, value);
    }
}

void EditorInlineCalculatorSettingsController::setEnableCurrencyConversion(bool value) {
    settings_.enableCurrencyConversion = value;
    if (store_) {
        store_->setBool(kCalculatorCurrencyConversionKey, value);
    }
}

std::optional<CalculatorLineAtCaret> calculatorLineAtCaret(const std::u16string& text,
                                                           std::size_t caret) {
    // A caret equal to the size is valid and means the end of the text. Anything larger would make
    // the length of the view built below wrap around.
    if (caret > text.size()) {
        return std::nullopt;
    }
    const std::u16string_view before(text.data(), caret);
    const std::u16string_view after(text.data() + caret, text.size() - caret);
    const std::size_t lastBreak = before.rfind(u'\n');
    // For "a\nb=2" with the caret at 5, the last break is at 1, so the line starts at 2 and reads
    // "b=2". Without a break the line starts at 0.
    const std::size_t lineStart = lastBreak == std::u16string_view::npos ? 0 : lastBreak + 1;
    const std::u16string_view line = before.substr(lineStart);
    const std::u16string_view restOfLine = after.substr(0, after.find(u'\n'));
    // Text after the caret on the same line rules out an answer, since the user is then editing
    // inside the line. Trailing blanks do not count.
    if (isBlank(line) || !isBlank(restOfLine)) {
        return std::nullopt;
    }
    return CalculatorLineAtCaret{std::u16string(line), lineStart};
}

std::optional<InlineCalculatorCandidate> inlineCalculatorCandidateAt(
    const thought_editor::Document& document,
    const std::optional<thought_editor::DocumentSelection>& selection) {
    // An expanded selection has no single caret at which a line could end, so it gives no
    // candidate.
    if (!selection || !selection->isCollapsed()) {
        return std::nullopt;
    }
    const auto& position = selection->extent;
    const auto& blocks = document.blocks();
    const auto found = document.indexOf(position.nodeId);
    if (!found) {
        return std::nullopt;
    }
    // The index also marks where the scan for assignments stops: blocks before it are read in
    // document order, which keeps the earlier lines oldest first.
    const std::size_t index = *found;
    const auto& block = *blocks[index];
    if (!block.isTextBlock() || block.isCodeBlock()) {
        return std::nullopt;
    }
    const auto line = calculatorLineAtCaret(block.text.text, position.offset);
    if (!line) {
        return std::nullopt;
    }
    InlineCalculatorCandidate candidate;
    candidate.nodeId = block.id;
    candidate.caretOffset = position.offset;
    candidate.line = line->line;
    for (std::size_t i = 0; i < index; ++i) {
        // The text's look first: the code check reads (and copies) the block's metadata.
        const auto& earlier = *blocks[i];
        if (earlier.isTextBlock() && text::containsAscii(earlier.text.text, '=') &&
            !earlier.isCodeBlock()) {
            splitAssigningLines(earlier.text.text, candidate.earlierLines);
        }
    }
    // The cut at lineStart - 1 drops the line feed before the caret's line. With lineStart 0 the
    // subtraction would wrap, hence the test. Lines below the caret are not collected.
    if (line->lineStart > 0) {
        splitAssigningLines(std::u16string_view(block.text.text).substr(0, line->lineStart - 1),
                            candidate.earlierLines);
    }
    return candidate;
}

// The candidate is taken by value and handed back with its result filled in. A returned candidate
// therefore holds a result, which the replace and accept steps check again for themselves.
std::optional<InlineCalculatorCandidate> evaluateCandidate(
    std::optional<InlineCalculatorCandidate> candidate, const InlineCalculatorSettings& settings) {
    if (!candidate) {
        return std::nullopt;
    }
    candidate->result = InlineCalculatorEngine::evaluate(candidate->earlierLines,
                                                         fromUtf16(candidate->line), settings);
    if (!candidate->result) {
        return std::nullopt;
    }
    return candidate;
}

std::optional<CalculatorTextRange> inlineCalculatorReplaceRange(
    const InlineCalculatorCandidate& candidate) {
    if (!candidate.result || candidate.result->expression.empty()) {
        return std::nullopt;
    }
    // The last occurrence is wanted because the expression sits nearest the caret: in "2+2 or 2+2"
    // the second one is found.
    const std::size_t i = candidate.line.rfind(toUtf16(candidate.result->expression));
    if (i == std::u16string::npos) {
        return std::nullopt;
    }
    // The line ends at the caret, so its start in the block is caretOffset minus its length. With
    // caret 12, line "x 3+4" and a match at 2, the start is 2 + 12 - 5 = 9 and the range is 9 to
    // 12. Signed arithmetic lets a line longer than the caret offset show up as negative.
    const auto start = static_cast<long long>(i + candidate.caretOffset) -
                       static_cast<long long>(candidate.line.size());
    if (start < 0 || static_cast<std::size_t>(start) > candidate.caretOffset) {
        return std::nullopt;
    }
    return CalculatorTextRange{static_cast<std::size_t>(start), candidate.caretOffset};
}

std::vector<thought_editor::RequestPtr> inlineCalculatorAcceptRequests(
    const InlineCalculatorCandidate& candidate,
    const std::optional<thought_editor::DocumentSelection>& selection,
    InlineCalculatorAcceptance acceptance) {
    using namespace thought_editor;
    const DocumentPosition caret{candidate.nodeId, candidate.caretOffset};
    // The offsets were computed for the caret the candidate was built from. If the selection has
    // moved or expanded since, applying them would write in the wrong place, so nothing is
    // returned.
    if (!candidate.result || !selection || !selection->isCollapsed() ||
        selection->extent != caret) {
        return {};
    }
    const std::string text = acceptance == InlineCalculatorAcceptance::append
                                 ? candidate.result->displayText
                                 : candidate.result->valueText;
    if (text.empty()) {
        return {};
    }
    std::size_t start = candidate.caretOffset;
    std::vector<RequestPtr> requests;
    if (acceptance == InlineCalculatorAcceptance::replace) {
        const auto range = inlineCalculatorReplaceRange(candidate);
        if (!range) {
            return {};
        }
        start = range->start;
        // The order of requests matters: select the expression, delete it, insert the value, place
        // the caret. Once the range is deleted, its start is the position where the insertion
        // belongs.
        auto select = std::make_shared<ChangeSelectionRequest>();
        select->selection = DocumentSelection{{candidate.nodeId, range->start}, caret};
        select->changeType = "expandSelection";
        requests.push_back(select);
        auto remove = std::make_shared<DeleteContentRequest>();
        remove->start = {candidate.nodeId, range->start};
        remove->end = caret;
        requests.push_back(remove);
    }
    auto insert = std::make_shared<InsertTextRequest>();
    insert->position = {candidate.nodeId, start};
    insert->text = text;
    requests.push_back(insert);
    auto place = std::make_shared<ChangeSelectionRequest>();
    // The text is UTF-8 but positions are UTF-16, so its converted length is added rather than
    // size(). Inserting "7" at 9 puts the caret at 10.
    place->selection = DocumentSelection::collapsed({candidate.nodeId, start + utf16Length(text)});
    place->changeType = "insertContent";
    requests.push_back(place);
    return requests;
}

std::string appendActionLabel(const InlineCalculatorResult& result) {
    std::string d = result.displayText;
    // For text that is all white space the search gives npos and erase clears everything, so the
    // next test sees an empty string.
    d.erase(0, d.find_first_not_of(" \t\n\r"));
    if (d.find_first_not_of(" \t\n\r") == std::string::npos) {
        return "...";
    }
    // A display text that is just the value gets an equals sign added: " 7" with value "7" gives
    // "... = 7". One that already reads " = 7" ends up with the same label through the last
    // return.
    if (d == result.valueText) {
        return "... = " + result.valueText;
    }
    return "... " + d;
}

InlineCalculatorInputEdit InlineCalculatorInputSuggestion::editFor(
    InlineCalculatorAcceptance acceptance) const {
    InlineCalculatorInputEdit edit;
    if (acceptance == InlineCalculatorAcceptance::append) {
        // An empty range at the caret makes this a pure insertion. The replace branch covers the
        // expression instead: range 4 to 7 with text "12" leaves the caret at 6.
        edit.range = {caretOffset, caretOffset};
        edit.text = toUtf16(result.displayText);
    } else {
        edit.range = expressionRange;
        edit.text = toUtf16(result.valueText);
    }
    edit.caret = edit.range.start + edit.text.size();
    return edit;
}

std::string InlineCalculatorInputSuggestion::autoInsertKey() const {
    // The caret offset is part of the key, so the same answer at another offset counts as a
    // different one.
    return std::to_string(caretOffset) + ":" + result.key;
}

std::optional<InlineCalculatorInputSuggestion> cellCalculatorSuggestion(
    const std::vector<std::string>& otherCellTexts, std::optional<std::size_t> caret,
    const InlineCalculatorSettings& settings, const std::u16string& text) {
    if (settings.mode == InlineCalculatorMode::off || !caret || *caret > text.size()) {
        return std::nullopt;
    }
    // A cell can hold several lines, but just the caret's line is evaluated; its own earlier lines
    // are not passed on as possible assignments.
    const auto line = calculatorLineAtCaret(text, *caret);
    if (!line) {
        return std::nullopt;
    }
    auto result = InlineCalculatorEngine::evaluate(otherCellTexts, fromUtf16(line->line), settings);
    if (!result) {
        return std::nullopt;
    }
    const std::size_t p = line->line.rfind(toUtf16(result->expression));
    // The empty test is needed besides npos, because searching for an empty text succeeds at the
    // end of the line and would give an empty range.
    if (result->expression.empty() || p == std::u16string::npos) {
        return std::nullopt;
    }
    // The match is relative to the line, so lineStart turns it into a cell offset: a line starting
    // at 4 with a match at 2 gives 6. The result is moved last, after its expression has been
    // searched for.
    return InlineCalculatorInputSuggestion{
        text, *caret, {line->lineStart + p, *caret}, std::move(*result)};
}

}  // namespace kestrova::calculator
