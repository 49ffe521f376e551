// The interactive table of a note: the grid drawn with Cairo and Pango inside its band on the
// editor's content column, a cell-range selection, row and column drag handles, and one cell
// at a time edited in an entry laid over the cell. It never changes the document itself: every
// change goes through the table operations of the editor, and the new table node comes back
// through setBlock(), which keeps editing on the same cell when it still holds what was typed.
#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/togglebutton.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/formulas/cell_links.h"
#include "document/formulas/inline_calculator_editor.h"
#include "document/formulas/table_calculation.h"
#include "document/formulas/table_editing_session.h"
#include "document/formulas/table_interaction.h"
#include "features/thought_editor/logic/style/table_cell_look.h"
#include "features/thought_editor/view/ui/wiki_link_inline_target.h"

namespace kestrova::thought_editor::view {

class CalculatorBar;

// What a table needs from the editor that shows it.
struct InteractiveTableHost {
    formulas::TableEditorOperations* operations = nullptr;
    std::function<formulas::TableCalculationSession*(const std::string& identity)>
        calculationSessionFor;
    std::function<calculator::InlineCalculatorSettings()> calculatorSettings;
    // A link tapped in a cell (the view applies its link rules).
    std::function<void(const std::string& url)> openLink;
    // The width the table's band is laid out in.
    std::function<int()> contentWidth;
    // Lets the user pick a note for a link; none when the view offers no picker.
    std::function<void(std::function<void(std::optional<formulas::NotePickerEntry>)>)> pickNote;
    // The editor's wiki-link panel keys: while the panel is open they win over the cell's own.
    std::function<bool(GdkEventKey*)> handleWikiLinkKey;
    // The edited cell's field as the wiki-link panel's target, after every change of its text,
    // caret, focus or position; null when editing ends.
    std::function<void(std::shared_ptr<WikiLinkInlineTarget>)> inlineTargetChanged;
    // The editor's stylesheet in use: cells are drawn in its fonts and colours.
    std::function<std::shared_ptr<const EditorStylesheet>()> stylesheet;
    // Escape over the selected cells: the keys go back to the note's text after the table.
    std::function<void(const std::string& tableId)> leaveTable;
    // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y) in an edited cell: a step of the note's history, taken
    // while the cell is still edited so the keys can stay in it.
    std::function<void(bool redo)> runHistory;
};

class InteractiveTable : public Gtk::Fixed {
  public:
    InteractiveTable(BlockPtr block, std::weak_ptr<InteractiveTableHost> host);
    ~InteractiveTable() override;
    InteractiveTable(const InteractiveTable&) = delete;
    InteractiveTable& operator=(const InteractiveTable&) = delete;

    // A newer node of the same table (after a commit, an undo, a sync).
    void setBlock(BlockPtr block);
    // The editor's selection left the table: editing and the cell selection end.
    void selectionLeft();
    const BlockPtr& block() const { return block_; }

    // For tests and the editor: state and the operations the keys and pointer run.
    const std::optional<formulas::TableCellRange>& cellSelection() const { return selection_; }
    std::optional<formulas::TableCellAddress> editingCell() const;
    Gtk::Entry& field() { return field_; }
    CalculatorBar* calculatorBar() const { return bar_; }
    std::string displayText(int row, int column) const;
    // What a cell shows when it is not edited: styled text, tooltip and link mark.
    TableCellLook cellLook(int row, int column) const;
    // The tooltip under a point of the table: a formula cell's error or source, an add strip's.
    std::string tooltipAt(double x, double y) const;
    void startEditingCell(formulas::TableCellAddress cell,
                          std::optional<std::string> replacementText = std::nullopt);
    void stopEditingCell(bool preserveCellSelection = true);
    // Selects one cell and brings it into the band without taking the keys (a find match).
    void showCell(formulas::TableCellAddress cell);
    // Cell rectangles and handle hit areas in widget coordinates.
    Gdk::Rectangle cellRect(int row, int column) const;
    Gdk::Rectangle rowHandleRect(int row) const;
    Gdk::Rectangle columnHandleRect(int column) const;
    bool handleTableKey(GdkEventKey* event);

    // The cell toolbar's operations.
    void setEditingBlockType(const std::string& blockType);
    void toggleEditingAttribution(const Attribution& attribution);
    void setEditingAlignment(formulas::TableCellAlignment alignment);
    void toggleEditingFormula();
    // The "Insert link" dialog, and a link to a note picked with the note picker.
    void insertLinkIntoCell();
    void insertWikiLinkIntoCell();
    // Puts a link over the entry's selection, or the linked text at its caret.
    void applyLinkToEditingText(const std::string& url,
                                const std::optional<std::string>& collapsedText,
                                std::optional<std::pair<std::size_t, std::size_t>> selection = {});
    Gtk::Dialog* linkDialog() const { return linkDialog_.get(); }
    std::string toolbarStyleLabel() const;
    // Whether the toolbar's tool with this tooltip shows as active ("Bold" over a bold selection,
    // "Align center" in a centred cell, "Link" over a link).
    bool toolbarToolActive(const std::string& tooltip) const;
    bool toolbarShown() const { return toolbar_->get_visible(); }
    Gtk::Box& toolbar() const { return *toolbar_; }
    // The add strips below and right of the grid.
    Gdk::Rectangle addRowStrip() const;
    Gdk::Rectangle addColumnStrip() const;
    // Horizontal scrolling of a grid wider than its band (in the table's coordinates).
    formulas::TableBand band() const;
    double horizontalOffset() const { return scrollX_; }
    double maxHorizontalOffset() const;
    void setHorizontalOffset(double offset);
    // Keeps a cell 40 px inside the visible band.
    void scrollCellIntoView(formulas::TableCellAddress cell);
    // How far a row or column handle (or an add strip) has faded in, 0 to 1.
    double rowHandleOpacity(int row) const;
    double columnHandleOpacity(int column) const;

  protected:
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

  private:
    enum class DragKind { row, column };
    struct HandleDrag {
        DragKind kind;
        formulas::TableCellRange range;
        std::optional<int> target;
    };
    int rowCount() const;
    int columnCount() const;
    std::shared_ptr<const EditorStylesheet> stylesheet() const;
    void measure() const;
    double gridLeft() const;
    bool drawGrid(const Cairo::RefPtr<Cairo::Context>& cr);
    std::optional<formulas::TableCellAddress> cellAt(double x, double y) const;
    std::optional<std::string> linkAt(double x, double y) const;
    void claimTableSelection();
    void selectRange(const formulas::TableCellRange& range);
    bool moveSelection(formulas::TableMoveDirection direction, bool extend, bool wrap);
    bool deleteSelection();
    bool moveEditing(formulas::TableMoveDirection direction, bool wrap);
    void appendRowAndEditFirstCell();
    void discardEditingSession();
    void pushCellEdit();
    void onFieldChanged();
    std::size_t fieldCaret() const;
    bool onFieldKey(GdkEventKey* event);
    void refreshCalculator();
    void acceptSuggestion(calculator::InlineCalculatorAcceptance acceptance);
    std::vector<std::string> otherCellTexts() const;
    void placeOverlays();
    void buildToolbar();
    void updateToolbar();
    // The active look of the style, link and alignment tools, after the caret, the selection or
    // the cell changed.
    void updateToolbarMarks();
    void beginHandleDrag(DragKind kind, int index, double x, double y);
    std::optional<int> dropIndexAt(DragKind kind, double x, double y) const;
    void endHandleDrag();
    calculator::InlineCalculatorSettings settings() const;
    double gridWidth() const;
    bool onScroll(GdkEventScroll* event);
    // Handle and strip fades: the targets follow hover, drags and whole-line selections.
    bool rowHandleShown(int row) const;
    bool columnHandleShown(int column) const;
    bool advanceFades(double seconds);
    void ensureFadeTicks();
    void drawScrollIndicator(const Cairo::RefPtr<Cairo::Context>& cr);
    void buildInlineTarget();
    void notifyInlineTarget(bool editing = true);

    BlockPtr block_;
    std::weak_ptr<InteractiveTableHost> host_;
    std::string identity_;
    Gtk::DrawingArea grid_;
    Gtk::Entry field_;
    CalculatorBar* bar_ = nullptr;
    std::optional<formulas::TableCellRange> selection_;
    std::optional<formulas::TableCellAddress> dragAnchor_;
    std::optional<HandleDrag> handleDrag_;
    bool selectionDragging_ = false;
    bool hoveringAddRow_ = false;
    bool hoveringAddColumn_ = false;
    Gtk::Box* toolbar_ = nullptr;
    Gtk::Button* previous_ = nullptr;
    Gtk::ToggleButton* formula_ = nullptr;
    Gtk::MenuButton* style_ = nullptr;
    Gtk::Label* styleLabel_ = nullptr;
    bool updatingToolbar_ = false;
    Gtk::ToggleButton* link_ = nullptr;
    Gtk::ToggleButton* wikiLink_ = nullptr;
    // Bold, italic, strikethrough; then align left, center, right.
    std::vector<std::pair<Gtk::ToggleButton*, Attribution>> styleTools_;
    std::vector<std::pair<Gtk::ToggleButton*, formulas::TableCellAlignment>> alignTools_;
    // The tools that fold into "More" when the toolbar is wider than the table, in order.
    struct Fold {
        Gtk::Button* button;
        Gtk::MenuItem* item;
    };
    std::vector<Fold> folds_;
    Gtk::MenuButton* more_ = nullptr;
    int foldedWidth_ = -1;
    std::unique_ptr<Gtk::Dialog> linkDialog_;
    std::pair<std::size_t, std::size_t> fieldSelection() const;
    std::optional<int> hoveredRow_;
    std::optional<int> hoveredColumn_;
    std::unique_ptr<formulas::TableEditingSession> session_;
    std::optional<calculator::InlineCalculatorInputSuggestion> suggestion_;
    std::optional<std::string> lastAutoInsertKey_;
    bool suppressFieldEvents_ = false;
    bool composing_ = false;
    // Measured layout: column widths and row heights of the grid.
    mutable std::vector<double> columnWidths_;
    mutable std::vector<double> rowHeights_;
    mutable std::vector<double> columnX_;  // left edge of each column, then the grid's right
    mutable std::vector<double> rowY_;     // top edge of each row, then the grid's bottom
    // Text sizes by text and weight: an edit re-lays out only the texts it changed.
    mutable std::unordered_map<std::string, std::pair<int, int>> textSizes_;
    mutable std::shared_ptr<const EditorStylesheet> measuredSheet_;
    mutable int lineHeight_ = 0;
    mutable bool measured_ = false;
    double scrollX_ = 0;
    std::shared_ptr<WikiLinkInlineTarget> inlineTarget_;
    std::unordered_map<int, double> rowFade_;
    std::unordered_map<int, double> columnFade_;
    double addRowFade_ = 0;
    double addColumnFade_ = 0;
    guint fadeTick_ = 0;
    gint64 lastFadeFrame_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor::view
