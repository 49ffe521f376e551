#pragma once
// The edit of one table cell while the user types in it: the text in the cell's field, its
// style and formula flag, and the values last written to the document, which every commit
// names so that a cell changed by another path (undo, sync, another view) is never
// overwritten. The editor keeps one per table so editing survives the view being rebuilt.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include "document/attributed_text.h"
#include "document/formulas/table_editor_operations.h"

namespace kestrova::formulas {

using thought_editor::AttributedText;

// A session in formula mode always holds text beginning with "=".
class FormulaTextArgumentError : public std::invalid_argument {
  public:
    FormulaTextArgumentError(std::string name, std::string value)
        : std::invalid_argument(name + ": Must begin with ="),
          name_(std::move(name)),
          value_(std::move(value)) {}
    const std::string& name() const { return name_; }
    const std::string& invalidValue() const { return value_; }

  private:
    std::string name_;
    std::string value_;
};

class TableEditingSession {
  public:
    TableEditingSession(std::string blockType, std::string cellId, int columnIndex, bool isFormula,
                        int rowIndex, AttributedText text);

    const std::string& cellId() const { return cellId_; }
    int rowIndex() const { return rowIndex_; }
    int columnIndex() const { return columnIndex_; }
    const std::string& blockType() const { return blockType_; }
    bool isFormula() const { return isFormula_; }
    bool isDisposed() const { return disposed_; }
    bool formulaDetectionSuppressed() const { return detectionSuppressed_; }
    const AttributedText& committedText() const { return committedText_; }

    // The field's text and caret (UTF-16 offsets, placeholders counted).
    const AttributedText& text() const { return text_; }
    std::size_t caret() const { return caret_; }
    void setText(AttributedText text, std::size_t caret);
    void setBlockType(std::string blockType) { blockType_ = std::move(blockType); }

    void setFormulaMode(bool value);
    void syncFormulaFlag();
    bool hasPendingChanges() const;
    void markCommitted();
    // Follows the cell to a new place when it still holds what this session last wrote.
    bool relocate(const std::string& blockType, const std::string& cellId, int columnIndex,
                  bool isFormula, int rowIndex, const AttributedText& text);
    void dispose();

    // The commit of the pending change, marking it committed (before the caller's answer, so a
    // refused commit is not retried with stale expectations). None without a pending change.
    std::optional<TableCellCommit> takeCommit();

    std::function<void()> onInsertLink;
    std::function<void()> onInsertWikiLink;

  private:
    std::string blockType_;
    std::string cellId_;
    int columnIndex_;
    bool isFormula_;
    int rowIndex_;
    AttributedText text_;
    std::size_t caret_ = 0;
    AttributedText committedText_;
    std::string committedBlockType_;
    bool committedIsFormula_;
    bool detectionSuppressed_ = false;
    bool disposed_ = false;
};

// True when the text (placeholders counted) begins with "=".
bool beginsWithEquals(const AttributedText& text);

// The plain text carrying every attribution that covers the whole of `base` except links;
// nothing when either is empty.
AttributedText textWithWholeTextAttributions(const AttributedText& base, std::u16string text);

}  // namespace kestrova::formulas
