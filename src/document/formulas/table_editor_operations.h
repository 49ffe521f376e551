#pragma once
// The note editor's table operations: each finds the table in the editor's current document,
// runs a table change, turns a refused formula rewrite into a message and hands the node
// replacement and any selection change to the editor as one call (one undo step). The editor
// state supplies what lies outside the document through TableEditorPorts.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "document/editor.h"
#include "document/formulas/formula_reference_transform.h"
#include "document/formulas/table_commands.h"

namespace kestrova::formulas {

using thought_editor::DocumentSelection;
using thought_editor::Editor;

inline constexpr const char* kFormulaSchemaUpdateMessage =
    "Update Kestrova to edit formulas in this table.";

struct TableEditorPorts {
    // The toast of the app (plain or error style).
    std::function<void(const std::string& message, bool isError)> showMessage;
    // False while the editor state is being disposed or after it switched documents.
    std::function<bool()> isActive = [] { return true; };
    // Gives the editor's body key focus when it does not have it.
    std::function<void()> focusEditor = [] {};
};

// The values a cell editor commits, with what it expects the cell to hold now.
struct TableCellCommit {
    int rowIndex = 0;
    int columnIndex = 0;
    std::string cellId;
    const void* sessionIdentity = nullptr;  // the editing session that commits
    AttributedText expectedText;
    std::string expectedBlockType;
    bool expectedIsFormula = false;
    AttributedText text;
    std::string blockType;
    bool isFormula = false;
};

// A note link offered for a cell.
struct TableEditorLinkInsertion {
    std::string title;
    thought_editor::Attribution link;
};
// The title trimmed ("Untitled" when blank) and a link to the note by its sync id, else its id.
TableEditorLinkInsertion tableLinkInsertion(const std::optional<std::string>& title,
                                            const std::optional<std::string>& syncId, long long id);

class TableEditorOperations {
  public:
    TableEditorOperations(Editor& editor, TableEditorPorts ports)
        : editor_(editor), ports_(std::move(ports)) {}

    // True when the cell holds the committed values afterwards; false when refused (stale
    // session, stale cell, selection outside the table, a formula in a newer table).
    bool commitCellEdit(const std::string& nodeId, const TableCellCommit& commit);
    std::optional<TableMoveResult> moveTableRows(const std::string& nodeId,
                                                 const TableCellRange& range, int target);
    std::optional<TableMoveResult> moveTableColumns(const std::string& nodeId,
                                                    const TableCellRange& range, int target);
    std::optional<TableSelectionDeletionResult> deleteTableSelection(const std::string& nodeId,
                                                                     const TableCellRange& range);
    void selectTableNode(const std::string& nodeId);
    void addRowAtBottom(const std::string& nodeId);
    void addColumnAtRight(const std::string& nodeId);
    void setRangeAlignment(const std::string& nodeId, const TableCellRange& range,
                           TableCellAlignment alignment);

    // The editing session registered for a table identity (at most one per table).
    const void* sessionForTable(const std::string& identity) const;
    void setSessionForTable(const std::string& identity, const void* session);

    // The identity of the table that holds the whole selection.
    std::optional<std::string> selectedTableIdentity() const;
    // Where the caret goes when the node at that index is removed.
    std::optional<DocumentSelection> selectionAfterNode(std::size_t index) const;

    // Runs a table change; a formula that cannot follow shows the message and gives nothing.
    template <typename Change>
    auto runGuardedTableChange(Change&& change) -> std::optional<decltype(change())> {
        try {
            return change();
        } catch (const FormulaReferenceTransformException&) {
            showMessage(kFormulaTooComplexMessage, false);
            return std::nullopt;
        }
    }

  private:
    BlockPtr tableNode(const std::string& nodeId) const;
    void showMessage(const std::string& message, bool isError) const;
    std::optional<TableMoveResult> applyMove(const TableMoveResult& result);

    Editor& editor_;
    TableEditorPorts ports_;
    std::map<std::string, const void*> editingSessions_;
};

// --- keys of the wiki-link panel while a table cell is edited ---

enum class EditorKey { arrowDown, arrowUp, enter, numpadEnter, escape, other };

struct EditorKeyEvent {
    EditorKey key = EditorKey::other;
    bool isPress = true;  // false for a repeat or a release
    bool alt = false;
    bool control = false;
    bool meta = false;
    bool shift = false;
};

// The wiki-link panel as the key handler sees it.
class WikiLinkPanelControl {
  public:
    virtual ~WikiLinkPanelControl() = default;
    virtual bool isOpen() const = 0;
    virtual int rowCount() const = 0;
    virtual int highlight() const = 0;
    virtual void setHighlight(int row) = 0;  // redraws the panel
    virtual void acceptHighlighted() = 0;
    virtual void closeKeepingFocus() = 0;
};

// True when the key was handled (the editor's other key actions then do not run).
bool handleWikiLinkKey(const EditorKeyEvent& event, WikiLinkPanelControl& panel);

}  // namespace kestrova::formulas
