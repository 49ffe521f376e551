/*
 * Holds a cell's text, block type and formula flag twice, as edited and as last committed, and
 * treats any difference between the two as a pending change. takeCommit packs both sets into a
 * commit and at once makes the edited set the committed one. A text change leaves the formula flag
 * alone until syncFormulaFlag runs after it. Once disposed, a session ignores edits and yields no
 * commit.
 */
#include "document/formulas/table_editing_session.h"

#include <algorithm>

namespace kestrova::formulas {

bool beginsWithEquals(const AttributedText& text) {
    return !text.text.empty() && text.text.front() == u'=';
}

AttributedText textWithWholeTextAttributions(const AttributedText& base, std::u16string text) {
    AttributedText out(std::move(text));
    if (base.empty() || out.empty()) {
        return out;
    }
    for (const auto& span : base.spans) {
        // With a base of length 3, bold over 0 to 3 is carried to the whole new text, while italic
        // over 0 to 2 is dropped.
        if (span.attribution.kind != thought_editor::Attribution::Kind::Link && span.start == 0 &&
            span.end >= base.length()) {
            out.addAttribution(span.attribution, 0, out.length());
        }
    }
    return out;
}

TableEditingSession::TableEditingSession(std::string blockType, std::string cellId, int columnIndex,
                                         bool isFormula, int rowIndex, AttributedText text)
    : blockType_(std::move(blockType)),
      cellId_(std::move(cellId)),
      columnIndex_(columnIndex),
      isFormula_(isFormula),
      rowIndex_(rowIndex),
      text_(std::move(text)),
      committedIsFormula_(isFormula) {
    // Tests the member, since the parameter `text` has already been moved from.
    if (isFormula && !beginsWithEquals(text_)) {
        throw FormulaTextArgumentError("text", text_.toUtf8());
    }
    caret_ = text_.length();
    committedText_ = text_;
    committedBlockType_ = blockType_;
}

void TableEditingSession::setText(AttributedText text, std::size_t caret) {
    if (disposed_) {
        return;
    }
    text_ = std::move(text);
    // Clamps the caret to the new text: 9 in a text of length 4 becomes 4.
    caret_ = std::min(caret, text_.length());
}

void TableEditingSession::setFormulaMode(bool value) {
    if (disposed_) {
        return;
    }
    if (value && !beginsWithEquals(text_)) {
        throw FormulaTextArgumentError("source", text_.toUtf8());
    }
    isFormula_ = value;
    // Switching the mode off by hand also stops syncFormulaFlag from switching it back on;
    // switching it on lifts that.
    detectionSuppressed_ = !value;
}

void TableEditingSession::syncFormulaFlag() {
    if (disposed_) {
        return;
    }
    if (!beginsWithEquals(text_)) {
        isFormula_ = false;
    } else if (!detectionSuppressed_ && !beginsWithEquals(committedText_)) {
        isFormula_ = true;
    }
}

bool TableEditingSession::hasPendingChanges() const {
    if (disposed_) {
        return false;
    }
    return !(text_ == committedText_) || blockType_ != committedBlockType_ ||
           isFormula_ != committedIsFormula_;
}

void TableEditingSession::markCommitted() {
    if (disposed_) {
        return;
    }
    committedText_ = text_;
    committedBlockType_ = blockType_;
    committedIsFormula_ = isFormula_;
}

bool TableEditingSession::relocate(const std::string& blockType, const std::string& cellId,
                                   int columnIndex, bool isFormula, int rowIndex,
                                   const AttributedText& text) {
    // Compares with the committed values, not the edited ones, so text still being typed survives
    // the move.
    if (disposed_ || cellId != cellId_ || !(text == committedText_) ||
        blockType != committedBlockType_ || isFormula != committedIsFormula_) {
        return false;
    }
    rowIndex_ = rowIndex;
    columnIndex_ = columnIndex;
    return true;
}

void TableEditingSession::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    onInsertLink = nullptr;
    onInsertWikiLink = nullptr;
}

std::optional<TableCellCommit> TableEditingSession::takeCommit() {
    if (!hasPendingChanges()) {
        return std::nullopt;
    }
    TableCellCommit commit;
    commit.rowIndex = rowIndex_;
    commit.columnIndex = columnIndex_;
    commit.cellId = cellId_;
    commit.sessionIdentity = this;
    // The expected values must be copied before markCommitted overwrites them.
    commit.expectedText = committedText_;
    commit.expectedBlockType = committedBlockType_;
    commit.expectedIsFormula = committedIsFormula_;
    commit.text = text_;
    commit.blockType = blockType_;
    commit.isFormula = isFormula_;
    markCommitted();
    return commit;
}

}  // namespace kestrova::formulas
