// The interactive table's input: the pointer (cells, handles, drag selection), the table's keys,
// and editing one cell in the overlaid entry with the inline calculator under it.

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "core/text/utf.h"
#include "document/formulas/table_editor_operations.h"
#include "features/thought_editor/view/ui/calculator_bar.h"
#include "features/thought_editor/view/ui/interactive_table.h"

namespace kestrova::thought_editor::view {

using formulas::TableCellAddress;
using formulas::TableCellRange;
using formulas::TableMoveDirection;

namespace {

bool isEnter(guint key) {
    return key == GDK_KEY_Return || key == GDK_KEY_KP_Enter;
}

// Keypad arrows have key values of their own and give no direction here.
std::optional<TableMoveDirection> arrow(guint key) {
    switch (key) {
        case GDK_KEY_Left:
            return TableMoveDirection::left;
        case GDK_KEY_Right:
            return TableMoveDirection::right;
        case GDK_KEY_Up:
            return TableMoveDirection::up;
        case GDK_KEY_Down:
            return TableMoveDirection::down;
        default:
            return std::nullopt;
    }
}

// The new text keeps the styles of the characters the edit left alone.
AttributedText patched(const AttributedText& old, const std::u16string& now) {
    // The edit is taken to be whatever lies between the longest common start and the longest
    // common end. From "abcd" to "abXd" the prefix is 2 and the suffix 1, so units 2 to 3 are
    // removed and "X" goes in at 2, while the styles on "ab" and "d" stay.
    const std::u16string& was = old.text;
    std::size_t prefix = 0;
    while (prefix < was.size() && prefix < now.size() && was[prefix] == now[prefix]) {
        ++prefix;
    }
    // The suffix may use only what the prefix left over in both texts. From "aa" to "aaa" the
    // prefix is 2 and the suffix must stay 0, so one "a" is inserted at 2. Without the bound the
    // suffix would also reach 2 and the unsigned lengths below would wrap round.
    std::size_t suffix = 0;
    while (suffix < was.size() - prefix && suffix < now.size() - prefix &&
           was[was.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }
    AttributedText out = old.removed(prefix, was.size() - suffix);
    const std::u16string inserted = now.substr(prefix, now.size() - suffix - prefix);
    if (!inserted.empty()) {
        out = out.inserted(prefix, AttributedText(inserted));
    }
    return out;
}

// A header cell still holding the name a new column gets ("Column 3"): the user names it by
// typing, so the name is selected and the first key replaces it.
bool isPlaceholderHeader(const Block& cell, int row) {
    if (row != 0) {
        return false;
    }
    const std::string text = cell.text.toUtf8();
    // At least one digit must follow the prefix: "Column 12" matches, while "Column " and "Column
    // 3a" do not.
    constexpr std::string_view kPrefix = "Column ";
    return text.size() > kPrefix.size() && text.starts_with(kPrefix) &&
           std::all_of(text.begin() + kPrefix.size(), text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The session is what decides whether a cell is being edited. Its row and column are kept current
// by setBlock(), so the address holds after rows or columns move.
std::optional<TableCellAddress> InteractiveTable::editingCell() const {
    if (!session_) {
        return std::nullopt;
    }
    return TableCellAddress{session_->rowIndex(), session_->columnIndex()};
}

// Makes the table the editor's selected node, and takes the keys for the grid unless the grid or
// the cell's entry already has them.
void InteractiveTable::claimTableSelection() {
    if (auto host = host_.lock(); host && host->operations) {
        host->operations->selectTableNode(block_->id);
    }
    if (!grid_.has_focus() && !field_.has_focus()) {
        grid_.grab_focus();
    }
}

// Records the range and redraws, nothing more. Callers end editing, claim the table and scroll
// themselves where they need it.
void InteractiveTable::selectRange(const TableCellRange& range) {
    selection_ = range;
    grid_.queue_draw();
}

// --- pointer ---

bool InteractiveTable::on_button_press_event(GdkEventButton* event) {
    // GTK reports a double click as an extra event after the ordinary presses. Those extra events
    // are left alone, so each press is handled once.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) {
        return false;
    }
    const double x = event->x;
    const double y = event->y;
    // Links are tested before the strips, handles and cells, so a click on one opens it and does
    // not start editing the cell below.
    if (auto link = linkAt(x, y)) {
        if (auto host = host_.lock(); host && host->openLink) {
            host->openLink(*link);
        }
        return true;
    }
    // A rectangle without width counts as absent and is not hit.
    auto inside = [x, y](const Gdk::Rectangle& r) {
        return r.get_width() > 0 && x >= r.get_x() && x < r.get_x() + r.get_width() &&
               y >= r.get_y() && y < r.get_y() + r.get_height();
    };
    if (auto host = host_.lock(); host && host->operations) {
        if (inside(addRowStrip())) {
            host->operations->addRowAtBottom(block_->id);
            return true;
        }
        if (inside(addColumnStrip())) {
            host->operations->addColumnAtRight(block_->id);
            return true;
        }
    }
    const auto first = cellRect(0, 0);
    if (rowCount() > 0 && columnCount() > 0) {
        // The row gutter is the 28 px left of the first column. Inside it just the height of the
        // pointer picks the row, so the press need not land exactly on the drawn handle.
        if (x < first.get_x() && x >= first.get_x() - 28) {
            for (int r = 0; r < rowCount(); ++r) {
                const auto rect = rowHandleRect(r);
                if (y >= rect.get_y() && y < rect.get_y() + rect.get_height()) {
                    beginHandleDrag(DragKind::row, r, x, y);
                    return true;
                }
            }
        }
        if (y < first.get_y()) {
            for (int c = 0; c < columnCount(); ++c) {
                const auto rect = columnHandleRect(c);
                if (x >= rect.get_x() && x < rect.get_x() + rect.get_width()) {
                    beginHandleDrag(DragKind::column, c, x, y);
                    return true;
                }
            }
        }
    }
    const auto cell = cellAt(x, y);
    if (!cell) {
        return false;
    }
    // Ending the editing comes first because it turns the edited cell into the selection, whose
    // anchor the new range then keeps. With cell (1,1) in edit, Shift and a click on (3,2) select
    // from (1,1) to (3,2). With no selection at all, the clicked cell is selected alone.
    if ((event->state & GDK_SHIFT_MASK) != 0) {
        stopEditingCell();
        claimTableSelection();
        selectRange(selection_ ? TableCellRange{selection_->anchorRow, selection_->anchorColumn,
                                                cell->row, cell->column}
                               : TableCellRange::cell(cell->row, cell->column));
        return true;
    }
    if (editingCell() == cell) {
        return false;  // the entry's own click
    }
    // A press on a cell decides nothing yet. Released over the same cell it starts editing there;
    // moved onto another cell it becomes a range selection.
    dragAnchor_ = cell;
    return true;
}

bool InteractiveTable::on_motion_notify_event(GdkEventMotion* event) {
    if (handleDrag_) {
        handleDrag_->target = dropIndexAt(handleDrag_->kind, event->x, event->y);
        grid_.queue_draw();
        return true;
    }
    // While the pointer stays in the pressed cell, or is over no cell, the press can still become
    // a tap.
    if (dragAnchor_ && (event->state & GDK_BUTTON1_MASK) != 0) {
        const auto cell = cellAt(event->x, event->y);
        if (cell && cell != dragAnchor_) {
            stopEditingCell();
            claimTableSelection();
            selectRange({dragAnchor_->row, dragAnchor_->column, cell->row, cell->column});
            // With the anchor gone the release no longer opens the entry. The later motions take
            // the starting cell from selection_, which was stored one line above.
            dragAnchor_.reset();  // a drag now, not a tap
            selectionDragging_ = true;
        }
        return true;
    }
    // Outside the cells the range keeps its last focus cell instead of collapsing.
    if (selectionDragging_ && selection_ && (event->state & GDK_BUTTON1_MASK) != 0) {
        if (const auto cell = cellAt(event->x, event->y)) {
            selectRange({selection_->anchorRow, selection_->anchorColumn, cell->row, cell->column});
        }
        return true;
    }
    // Hover over the handle gutters.
    std::optional<int> row;
    std::optional<int> column;
    const auto first = rowCount() > 0 && columnCount() > 0 ? cellRect(0, 0) : Gdk::Rectangle();
    for (int r = 0; r < rowCount() && event->x < first.get_x(); ++r) {
        const auto rect = rowHandleRect(r);
        if (event->y >= rect.get_y() && event->y < rect.get_y() + rect.get_height()) {
            row = r;
        }
    }
    for (int c = 0; c < columnCount() && event->y < first.get_y(); ++c) {
        const auto rect = columnHandleRect(c);
        if (event->x >= rect.get_x() && event->x < rect.get_x() + rect.get_width()) {
            column = c;
        }
    }
    auto inside = [event](const Gdk::Rectangle& r) {
        return r.get_width() > 0 && event->x >= r.get_x() && event->x < r.get_x() + r.get_width() &&
               event->y >= r.get_y() && event->y < r.get_y() + r.get_height();
    };
    const bool addRow = inside(addRowStrip());
    const bool addColumn = inside(addColumnStrip());
    // Motion events come in quick succession, so the grid is redrawn just when one of the four
    // hover states changes.
    if (row != hoveredRow_ || column != hoveredColumn_ || addRow != hoveringAddRow_ ||
        addColumn != hoveringAddColumn_) {
        hoveredRow_ = row;
        hoveredColumn_ = column;
        hoveringAddRow_ = addRow;
        hoveringAddColumn_ = addColumn;
        grid_.queue_draw();
    }
    return false;
}

bool InteractiveTable::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1) {
        return false;
    }
    if (handleDrag_) {
        // The target is worked out again from the release point, since the button may come up at a
        // place no motion event reported.
        handleDrag_->target = dropIndexAt(handleDrag_->kind, event->x, event->y);
        endHandleDrag();
        return true;
    }
    selectionDragging_ = false;
    if (dragAnchor_) {
        const auto cell = *dragAnchor_;
        dragAnchor_.reset();
        // A release away from the pressed cell, for instance outside the grid, drops the tap
        // without editing.
        if (cellAt(event->x, event->y) == cell) {
            if (editingCell()) {
                // The selection is left alone here because startEditingCell() sets it to the new
                // cell.
                stopEditingCell(false);
            }
            startEditingCell(cell);
        }
        return true;
    }
    return false;
}

// A handle inside a selection of whole lines drags all of them, another handle just its own line.
// With rows 2 to 4 selected in full, pressing handle 3 drags rows 2 to 4, while pressing handle 6
// selects and drags row 6 alone.
void InteractiveTable::beginHandleDrag(DragKind kind, int index, double x, double y) {
    const int rows = rowCount();
    const int columns = columnCount();
    TableCellRange range;
    if (kind == DragKind::row) {
        const bool inSelection = selection_ && formulas::rangeIsWholeRows(*selection_, columns) &&
                                 index >= selection_->minRow() && index <= selection_->maxRow();
        range = inSelection ? *selection_ : TableCellRange{index, 0, index, columns - 1};
        hoveredRow_ = index;
    } else {
        const bool inSelection = selection_ && formulas::rangeIsWholeColumns(*selection_, rows) &&
                                 index >= selection_->minColumn() &&
                                 index <= selection_->maxColumn();
        range = inSelection ? *selection_ : TableCellRange{0, index, rows - 1, index};
        hoveredColumn_ = index;
    }
    // The range was worked out above from the old selection, so editing can end now and the new
    // range can replace that selection.
    stopEditingCell(false);
    claimTableSelection();
    selectRange(range);
    handleDrag_ = HandleDrag{kind, range, dropIndexAt(kind, x, y)};
}

// Compares the pointer with the middle of each row or column. Just the coordinate along the drag
// counts, so the pointer may drift sideways off the grid without losing the target. An empty grid
// has no target.
std::optional<int> InteractiveTable::dropIndexAt(DragKind kind, double x, double y) const {
    std::vector<double> middles;
    if (kind == DragKind::row) {
        for (int r = 0; r < rowCount(); ++r) {
            const auto rect = cellRect(r, 0);
            middles.push_back(rect.get_y() + rect.get_height() / 2.0);
        }
        return middles.empty() ? std::nullopt
                               : std::optional<int>(formulas::dropIndexAt(y, middles));
    }
    for (int c = 0; c < columnCount(); ++c) {
        const auto rect = cellRect(0, c);
        middles.push_back(rect.get_x() + rect.get_width() / 2.0);
    }
    return middles.empty() ? std::nullopt : std::optional<int>(formulas::dropIndexAt(x, middles));
}

void InteractiveTable::endHandleDrag() {
    const auto drag = std::move(handleDrag_);
    // Moving from an optional leaves it engaged, so it has to be reset explicitly. Otherwise the
    // next motion event would still take the drag branch.
    handleDrag_.reset();
    if (!drag || !drag->target) {
        grid_.queue_draw();
        return;
    }
    const bool rows = drag->kind == DragKind::row;
    const int lo = rows ? drag->range.minRow() : drag->range.minColumn();
    const int hi = rows ? drag->range.maxRow() : drag->range.maxColumn();
    std::optional<formulas::TableMoveResult> result;
    auto host = host_.lock();
    // The document is touched just when handleDropMoves() accepts the dragged span and the target;
    // any other drop ends as a plain selection of the dragged lines.
    if (host && host->operations && formulas::handleDropMoves(lo, hi, *drag->target)) {
        result = rows ? host->operations->moveTableRows(block_->id, drag->range, *drag->target)
                      : host->operations->moveTableColumns(block_->id, drag->range, *drag->target);
    }
    if (result) {
        // Selection and hover follow the lines to their new place, so the handle shown is that of
        // the first moved line. Without a move it stays with the first dragged line, and the hover
        // on the other axis is cleared.
        selection_ = result->range;
        (rows ? hoveredRow_ : hoveredColumn_) =
            rows ? result->range.minRow() : result->range.minColumn();
    } else {
        (rows ? hoveredRow_ : hoveredColumn_) = lo;
    }
    (rows ? hoveredColumn_ : hoveredRow_).reset();
    grid_.queue_draw();
}

// --- the table's keys ---

bool InteractiveTable::moveSelection(TableMoveDirection direction, bool extend, bool wrap) {
    if (!selection_) {
        return false;
    }
    const auto moved =
        formulas::movedSelection(*selection_, direction, extend, wrap, rowCount(), columnCount());
    // With nowhere to go the selection stays as it is, and the result tells the caller that
    // nothing moved.
    if (!moved) {
        return false;
    }
    selectRange(*moved);
    // The focus is the end of the range that moves, so that cell is brought into view and not the
    // anchor.
    scrollCellIntoView({moved->focusRow, moved->focusColumn});
    return true;
}

bool InteractiveTable::deleteSelection() {
    auto host = host_.lock();
    if (!selection_ || !host || !host->operations) {
        return false;
    }
    // The range is copied because the operation can bring a new node in through setBlock(), which
    // clamps selection_ while the old corner is still needed below.
    const auto range = *selection_;
    const auto result = host->operations->deleteTableSelection(block_->id, range);
    if (!result) {
        return false;
    }
    // Once the table itself is gone there are no cells left to select, so this case returns before
    // the sizes are read.
    if (result->kind == formulas::TableSelectionDeletionKind::deletedTable) {
        selection_.reset();
        return true;
    }
    const int rows = formulas::tableRowCount(*result->node);
    const int columns = formulas::tableColumnCount(*result->node);
    if (rows > 0 && columns > 0) {
        // The selection shrinks to the top left corner of the old range, held inside the new size.
        // Deleting rows 3 and 4 of a table with rows 0 to 4 leaves three rows, so row 3 becomes
        // row 2.
        selectRange(TableCellRange::cell(std::clamp(range.minRow(), 0, rows - 1),
                                         std::clamp(range.minColumn(), 0, columns - 1)));
    }
    return true;
}

// Serves the table while cells are selected and none is edited; an open session leaves its keys to
// onFieldKey(). True means the key is used up, and that includes some keys that change nothing.
bool InteractiveTable::handleTableKey(GdkEventKey* event) {
    if (event->type != GDK_KEY_PRESS || session_ || !selection_) {
        return false;
    }
    const guint key = event->keyval;
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    const bool single = selection_->rowCount() == 1 && selection_->columnCount() == 1;
    if (key == GDK_KEY_Delete || key == GDK_KEY_BackSpace) {
        return deleteSelection();
    }
    // A second Escape (the first one ends editing) leaves the table: "/" and "[[" typed next
    // work in the text after it.
    if (key == GDK_KEY_Escape &&
        (event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_META_MASK |
                         GDK_SUPER_MASK)) == 0) {
        if (auto host = host_.lock(); host && host->leaveTable) {
            host->leaveTable(block_->id);
            return true;
        }
        return false;
    }
    if (isEnter(key) || key == GDK_KEY_F2) {
        // Over a larger range Enter and F2 are swallowed without opening a cell.
        if (single) {
            startEditingCell({selection_->focusRow, selection_->focusColumn});
        }
        return true;
    }
    // Shift+Tab can arrive as a key value of its own, so both forms mean backwards. The key is
    // taken even when there is no next cell, and unlike Tab in an edited cell it adds no row.
    if (key == GDK_KEY_Tab || key == GDK_KEY_ISO_Left_Tab) {
        moveSelection(shift || key == GDK_KEY_ISO_Left_Tab ? TableMoveDirection::left
                                                           : TableMoveDirection::right,
                      false, true);
        return true;
    }
    // Arrows are tested before the modifier check below, so they move the selection with Ctrl or
    // Alt held too. At the grid's edge the key is still taken.
    if (const auto direction = arrow(key)) {
        moveSelection(*direction, shift, false);
        return true;
    }
    // Other combinations with these modifiers are shortcuts, not typing, and go on to whoever
    // handles them next.
    if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK)) != 0) {
        return false;
    }
    const gunichar ch = gdk_keyval_to_unicode(key);
    // Keys without a character give 0, and control characters lie below 32 or at 127, so what
    // passes is typed text.
    if (ch > 31 && ch != 127) {
        if (single) {
            char buf[8] = {};
            const int n = g_unichar_to_utf8(ch, buf);
            // The typed character replaces the cell's text. The length is passed along because
            // g_unichar_to_utf8() writes no terminating zero.
            startEditingCell({selection_->focusRow, selection_->focusColumn}, std::string(buf, n));
        }
        // Over a range the text view would type over the whole table it has selected.
        return true;
    }
    return false;
}

// --- editing ---

void InteractiveTable::startEditingCell(TableCellAddress cell,
                                        std::optional<std::string> replacementText) {
    // An address outside the grid is ignored before anything changes, so a running edit of another
    // cell goes on.
    if (cell.row < 0 || cell.row >= rowCount() || cell.column < 0 || cell.column >= columnCount()) {
        return;
    }
    claimTableSelection();
    discardEditingSession();
    auto host = host_.lock();
    if (!host || !host->operations) {
        return;
    }
    const Block& node = *block_->rows[cell.row][cell.column];
    const bool isFormula = formulas::tableCellFormulaOf(node).has_value();
    // The session starts as a formula just when the cell carries a formula and its text begins
    // with an equals sign.
    session_ = std::make_unique<formulas::TableEditingSession>(
        formulas::effectiveCellBlockType(node, cell.row), node.id, cell.column,
        isFormula && formulas::beginsWithEquals(node.text), cell.row, node.text);
    // The operations get a plain pointer while ownership stays with session_.
    // discardEditingSession() therefore withdraws it before the session is destroyed.
    host->operations->setSessionForTable(identity_, session_.get());
    // A table whose schema has no formulas must not open a cell in formula mode, whatever its text
    // looks like.
    if (!formulas::tableSupportsFormulaSchema(*block_)) {
        session_->setFormulaMode(false);
    }
    if (replacementText) {
        AttributedText text = AttributedText::fromUtf8(*replacementText);
        // The length is read before the text is moved away. Used as the caret, it puts the next
        // character after the replacement.
        const auto length = text.length();
        session_->setText(std::move(text), length);
        session_->syncFormulaFlag();
    }
    selection_ = TableCellRange::cell(cell.row, cell.column);
    lastAutoInsertKey_.reset();
    suppressFieldEvents_ = true;
    field_.set_text(session_->text().toUtf8());
    suppressFieldEvents_ = false;
    field_.show();
    scrollCellIntoView(cell);
    placeOverlays();
    // Replacement text is already an edit, so it is offered for commit at once. A refusal drops
    // the session, which is why the steps for focus, calculator and toolbar check it again.
    pushCellEdit();
    if (session_) {
        // Focusing without selecting matters when typing opened the cell: with the text selected,
        // the second key would overwrite the first.
        field_.grab_focus_without_selecting();
        field_.set_position(-1);
        if (!replacementText && isPlaceholderHeader(node, cell.row)) {
            field_.select_region(0, -1);
        }
        refreshCalculator();
        updateToolbar();
        notifyInlineTarget();
    }
    grid_.queue_draw();
}

// Nothing is committed here, since changes are pushed as they are made. Callers that go straight
// on to another cell or a new selection pass false; otherwise the cell stays selected and the grid
// takes the keys, so handleTableKey() can continue from there.
void InteractiveTable::stopEditingCell(bool preserveCellSelection) {
    const auto cell = editingCell();
    if (!cell) {
        return;
    }
    discardEditingSession();
    if (preserveCellSelection) {
        // The range is clamped because the table may have become smaller than the address read
        // above.
        selection_ = formulas::clampRange(TableCellRange::cell(cell->row, cell->column), rowCount(),
                                          columnCount());
        grid_.grab_focus();
    }
    grid_.queue_draw();
}

void InteractiveTable::showCell(TableCellAddress cell) {
    if (cell.row < 0 || cell.row >= rowCount() || cell.column < 0 || cell.column >= columnCount()) {
        return;
    }
    // A match in the cell being edited leaves its session running.
    if (editingCell() != cell) {
        stopEditingCell(false);
    }
    if (auto host = host_.lock(); host && host->operations) {
        // claimTableSelection() is not used because it would also take the keys.
        host->operations->selectTableNode(block_->id);
    }
    selectRange(TableCellRange::cell(cell.row, cell.column));
    scrollCellIntoView(cell);
}

void InteractiveTable::discardEditingSession() {
    if (!session_) {
        return;
    }
    auto host = host_.lock();
    // The registration is cleared just when it still points to this session, so one that was
    // registered in its place is kept.
    if (host && host->operations &&
        host->operations->sessionForTable(identity_) == session_.get()) {
        host->operations->setSessionForTable(identity_, nullptr);
    }
    session_->dispose();
    // The session goes before the widgets are hidden, so handlers that run because of the hiding
    // find no edited cell.
    session_.reset();
    notifyInlineTarget(false);
    suggestion_.reset();
    lastAutoInsertKey_.reset();
    // Focus has to be read before hiding, since a hidden entry loses it. Handing it to the grid
    // keeps the keys in the table.
    const bool hadFocus = field_.has_focus();
    field_.hide();
    bar_->hide();
    toolbar_->hide();
    if (hadFocus) {
        grid_.grab_focus();
    }
}

// Sends the session's pending change, if there is one, to the document. The session may be gone
// afterwards, either by the refusal below or because setBlock() no longer finds the cell, so
// callers test session_ again before using it.
void InteractiveTable::pushCellEdit() {
    auto host = host_.lock();
    if (!session_ || !host || !host->operations) {
        return;
    }
    auto commit = session_->takeCommit();
    if (!commit) {
        return;
    }
    if (!host->operations->commitCellEdit(block_->id, *commit)) {
        discardEditingSession();
        grid_.queue_draw();
    }
}

void InteractiveTable::onFieldChanged() {
    if (suppressFieldEvents_ || !session_) {
        return;
    }
    // The entry knows plain text alone. The change is therefore patched into the session's styled
    // text instead of replacing it, or each key would wipe the cell's bold, italics and links.
    session_->setText(patched(session_->text(), text::toUtf16(field_.get_text().raw())),
                      fieldCaret());
    session_->syncFormulaFlag();
    pushCellEdit();
    if (!session_) {
        return;
    }
    // The entry moves its caret after it reports the change: read it once that is done.
    Glib::signal_idle().connect_once(
        [this, alive = std::weak_ptr<bool>(alive_), session = session_.get()] {
            // By the time this runs the table may be destroyed or another cell edited. alive_ is
            // tested first so that members of a destroyed table are not read, and the captured
            // session pointer is compared but not dereferenced.
            if (alive.expired() || session_.get() != session) {
                return;
            }
            // The text stays the same and the caret is corrected. The calculator and the link
            // panel both depend on the caret, so they are refreshed after it.
            session_->setText(session_->text(), fieldCaret());
            refreshCalculator();
            notifyInlineTarget();
        });
}

// Converts the entry's caret from characters to bytes and then to the UTF-16 units the session
// uses. In "é😀x" with the caret before "x", position 2 is byte 6 and offset 3.
std::size_t InteractiveTable::fieldCaret() const {
    const std::string raw = field_.get_text().raw();
    const long chars = g_utf8_strlen(raw.c_str(), -1);
    const long position = std::clamp<long>(field_.get_position(), 0, chars);
    const auto bytes = g_utf8_offset_to_pointer(raw.c_str(), position) - raw.c_str();
    return text::utf8ToUtf16Offset(raw, static_cast<std::size_t>(bytes));
}

bool InteractiveTable::moveEditing(TableMoveDirection direction, bool wrap) {
    const auto cell = editingCell();
    if (!cell) {
        return false;
    }
    // The neighbour is looked up while the cell is still edited, so a failed move leaves the
    // editing untouched and the caller chooses what to do.
    const auto next = formulas::neighbourCell(*cell, direction, wrap, rowCount(), columnCount());
    if (!next) {
        return false;
    }
    stopEditingCell(false);
    startEditingCell(*next);
    return true;
}

void InteractiveTable::appendRowAndEditFirstCell() {
    const int rows = rowCount();
    stopEditingCell(false);
    auto host = host_.lock();
    if (!host || !host->operations) {
        return;
    }
    host->operations->addRowAtBottom(block_->id);
    // The row count grows once the new node has come in through setBlock(). The old count is then
    // the index of the new row: with 3 rows before, editing starts in row 3. If no row was added,
    // editing has simply ended.
    if (rowCount() > rows) {
        startEditingCell({rows, 0});
    }
}

bool InteractiveTable::onFieldKey(GdkEventKey* event) {
    if (event->type != GDK_KEY_PRESS || !session_ || composing_) {
        return false;  // an input method's composition owns its keys
    }
    if (auto host = host_.lock();
        host && host->handleWikiLinkKey && host->handleWikiLinkKey(event)) {
        return true;
    }
    const guint key = event->keyval;
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    // This has to stand before the plain Enter case, which ignores Shift and would move down.
    // Without a suggestion Shift+Enter does just that.
    if (isEnter(key) && shift && suggestion_) {
        acceptSuggestion(settings().shiftEnterMode ==
                                 calculator::InlineCalculatorShiftEnterMode::replace
                             ? calculator::InlineCalculatorAcceptance::replace
                             : calculator::InlineCalculatorAcceptance::append);
        return true;
    }
    if (key == GDK_KEY_Escape) {
        stopEditingCell();
        return true;
    }
    // Combinations that include Alt do not count as history commands.
    const bool command = (event->state & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0 &&
                         (event->state & GDK_MOD1_MASK) == 0;
    const guint lower = gdk_keyval_to_lower(key);
    if (command && (lower == GDK_KEY_z || (lower == GDK_KEY_y && !shift))) {
        // Handled here: by the time the text view saw the key, its caret had taken the
        // selection out of the table and ended the editing.
        if (auto host = host_.lock(); host && host->runHistory) {
            // Ctrl+Y and Ctrl+Shift+Z redo, Ctrl+Z undoes. Without a history callback the key
            // falls through to the cases below.
            host->runHistory(lower == GDK_KEY_y || shift);
            return true;
        }
    }
    if ((event->state & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0 &&
        (key == GDK_KEY_b || key == GDK_KEY_B || key == GDK_KEY_i || key == GDK_KEY_I)) {
        toggleEditingAttribution(key == GDK_KEY_b || key == GDK_KEY_B ? Attribution::bold()
                                                                      : Attribution::italics());
        return true;
    }
    if (key == GDK_KEY_Tab || key == GDK_KEY_ISO_Left_Tab) {
        const bool back = shift || key == GDK_KEY_ISO_Left_Tab;
        // Tab in the last cell adds a row and goes on typing there; Shift+Tab in the first cell
        // ends editing and leaves that cell selected.
        if (!moveEditing(back ? TableMoveDirection::left : TableMoveDirection::right, true)) {
            if (back) {
                stopEditingCell();
            } else {
                appendRowAndEditFirstCell();
            }
        }
        return true;
    }
    if (isEnter(key)) {
        // In the last row Enter finds no cell below, so it ends editing and keeps the cell
        // selected.
        if (!moveEditing(TableMoveDirection::down, false)) {
            stopEditingCell();
        }
        return true;
    }
    if (const auto direction = arrow(key)) {
        int start = 0;
        int end = 0;
        const bool collapsed = !field_.get_selection_bounds(start, end);
        const int position = field_.get_position();
        const int length = field_.get_text_length();
        // Up and Down may leave at once because the entry has a single line. Left and Right leave
        // just from the matching end with nothing selected: in "abc" Right leaves at position 3,
        // and at position 2 it moves the caret.
        const bool mayLeave =
            *direction == TableMoveDirection::up || *direction == TableMoveDirection::down ||
            (*direction == TableMoveDirection::left && collapsed && position == 0) ||
            (*direction == TableMoveDirection::right && collapsed && position == length);
        // If there is no neighbour in that direction, the entry gets the key after all.
        if (mayLeave && moveEditing(*direction, false)) {
            return true;
        }
        return false;
    }
    return false;
}

std::vector<std::string> InteractiveTable::otherCellTexts() const {
    std::vector<std::string> out;
    for (const auto& row : block_->rows) {
        for (const auto& cell : row) {
            // The edited cell is skipped because its current text is in the session and is passed
            // to the calculator separately.
            if (!session_ || cell->id != session_->cellId()) {
                out.push_back(cell->text.toUtf8());
            }
        }
    }
    return out;
}

void InteractiveTable::refreshCalculator() {
    if (!session_) {
        return;
    }
    const auto s = settings();
    std::optional<calculator::InlineCalculatorInputSuggestion> suggestion;
    // A formula that begins with an equals sign belongs to the table's calculation, so the inline
    // calculator offers nothing for it.
    if (!(session_->isFormula() && formulas::beginsWithEquals(session_->text()))) {
        suggestion = calculator::cellCalculatorSuggestion(otherCellTexts(), session_->caret(), s,
                                                          session_->text().text);
    }
    if (s.mode == calculator::InlineCalculatorMode::insert && suggestion) {
        // In insert mode a result goes in once per key. Remembering the key before accepting keeps
        // a later refresh of the same input from inserting it again, and the key is forgotten when
        // a refresh finds no suggestion.
        if (suggestion->autoInsertKey() != lastAutoInsertKey_) {
            lastAutoInsertKey_ = suggestion->autoInsertKey();
            suggestion_ = suggestion;
            acceptSuggestion(calculator::InlineCalculatorAcceptance::append);
        }
        return;
    }
    if (!suggestion) {
        lastAutoInsertKey_.reset();
    }
    suggestion_ = s.mode == calculator::InlineCalculatorMode::suggest ? suggestion : std::nullopt;
    if (suggestion_) {
        bar_->show(suggestion_->result, s.shiftEnterMode);
        placeOverlays();
    } else {
        bar_->hide();
    }
}

void InteractiveTable::acceptSuggestion(calculator::InlineCalculatorAcceptance acceptance) {
    // The edit's offsets fit just the text and caret they were computed for, so a suggestion that
    // has fallen behind is ignored.
    if (!session_ || !suggestion_ || session_->text().text != suggestion_->text ||
        session_->caret() != suggestion_->caretOffset) {
        return;
    }
    const auto edit = suggestion_->editFor(acceptance);
    // Removing first and inserting at the start of the removed range covers both kinds of edit, as
    // an empty range makes it a pure insertion.
    AttributedText text = session_->text().removed(edit.range.start, edit.range.end);
    text = text.inserted(edit.range.start, AttributedText(edit.text));
    session_->setText(std::move(text), edit.caret);
    session_->syncFormulaFlag();
    // As with other writes from the session, the entry's change is muted so it is not patched in
    // again. The caret is converted from UTF-16 units to characters.
    suppressFieldEvents_ = true;
    field_.set_text(session_->text().toUtf8());
    field_.set_position(static_cast<int>(
        g_utf8_strlen(text::fromUtf16(session_->text().text.substr(0, edit.caret)).c_str(), -1)));
    suppressFieldEvents_ = false;
    suggestion_.reset();
    bar_->hide();
    pushCellEdit();
    if (session_) {
        field_.grab_focus_without_selecting();
    }
}

// --- updates from the document ---

void InteractiveTable::setBlock(BlockPtr block) {
    // The node is replaced before anything else because the row and column counts, the clamping
    // and the search below must see the new table.
    block_ = std::move(block);
    identity_ = formulas::tableIdentity(*block_);
    measured_ = false;
    if (selection_) {
        // After rows or columns were removed, the old range could point past the grid.
        selection_ = formulas::clampRange(*selection_, rowCount(), columnCount());
    }
    if (session_) {
        bool found = false;
        for (int r = 0; r < rowCount() && !found; ++r) {
            for (int c = 0; c < static_cast<int>(block_->rows[r].size()) && !found; ++c) {
                const Block& cell = *block_->rows[r][c];
                // The edited cell is found by its id, not by its position. If a row is inserted
                // above cell (2,1), the session moves on to (3,1) and typing continues.
                if (cell.id == session_->cellId()) {
                    // relocate() has the last word: when it does not accept the new content, the
                    // cell counts as not found and editing ends.
                    found = session_->relocate(formulas::effectiveCellBlockType(cell, r), cell.id,
                                               c, formulas::tableCellFormulaOf(cell).has_value(), r,
                                               cell.text);
                }
            }
        }
        if (!found) {
            discardEditingSession();
        }
    }
    queue_resize();
    grid_.queue_draw();
    // The entry has to follow its cell, which may have moved or changed size with the new node.
    placeOverlays();
    if (session_) {
        updateToolbar();
    }
}

// Clears editing, selection, pending tap, handle drag and hover together, so no half-finished
// gesture acts on the table after the editor has moved elsewhere. Text typed so far was already
// pushed by pushCellEdit().
void InteractiveTable::selectionLeft() {
    discardEditingSession();
    hoveringAddRow_ = false;
    hoveringAddColumn_ = false;
    selection_.reset();
    dragAnchor_.reset();
    handleDrag_.reset();
    hoveredRow_.reset();
    hoveredColumn_.reset();
    grid_.queue_draw();
}

}  // namespace kestrova::thought_editor::view
