// The interactive table and the calculator bar in a real window: formula entry, Tab and
// Shift+arrows, dragging a row handle, Shift+Enter on a calculation, screenshots.

#include <array>
#include <filesystem>

#include "document/formulas/table_model.h"
#include "features/thought_editor/view/ui/calculator_bar.h"
#include "features/thought_editor/view/ui/interactive_table.h"
#include "features/thought_editor/view/ui/note_picker_dialog.h"
#include "support/key_events.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

using formulas::TableCellRange;

// Drives a live table widget with synthetic key and pointer events, then checks both sides of the
// result: the document held by the editor and what the widget reports about itself. A table test
// first opens a document holding the block kept in table, since the lookups of widget and block go
// by that block's id. Keys enter at the window and follow the focus, while pointer events go
// straight to the table's grid. Work that finishes later, such as fades, searches and suggestions,
// is awaited by pumping the main loop until a condition holds. The remaining tests use the same
// window for calculations in plain paragraphs, or build a note picker or a page of their own.
class TableFixture : public testing::ViewFixture {
  protected:
    // The arguments of createTableNode are columns, then body rows. The header row comes on top,
    // so (3, 2) gives rows 0 to 2 and columns 0 to 2, with the last cell at (2, 2).
    void openWithTable() {
        auto before = makeParagraph(AttributedText::fromUtf8("Budget"), "paragraph", "p1");
        table = formulas::createTableNode(3, 2);
        open(Document({before, table}));
    }
    // Asks the view's binding for the widget on every call instead of keeping a pointer, so a test
    // gets the one that stands for the block now.
    InteractiveTable& widget() {
        auto* t = dynamic_cast<InteractiveTable*>(view->binding().embedOf(table->id));
        EXPECT_NE(t, nullptr);
        return *t;
    }
    // Reads the block from the document by id. The table field still points at the node given at
    // opening, so checks on edited content have to go through here.
    BlockPtr current() const { return editor->document().byId(table->id); }
    std::string cellText(int r, int c) const { return current()->rows[r][c]->text.toUtf8(); }

    // A key through the window, so it reaches whatever has the focus.
    void windowKey(guint keyval, guint state = 0) {
        gtk_test::sendKey(GTK_WIDGET(window->gobj()), keyval, state);
        gtk_test::pump(5);
    }
    void windowType(const std::string& ascii) {
        for (char c : ascii) {
            // The cast to unsigned char keeps a byte above 127 from turning into a huge code point
            // through sign extension. One key is sent per byte, so a multi-byte UTF-8 character
            // would arrive as several wrong keys; hence ASCII only.
            windowKey(gdk_unicode_to_keyval(static_cast<guint32>(static_cast<unsigned char>(c))));
        }
    }
    // A pointer event on the table's grid, in table coordinates.
    void pointer(GdkEventType type, double x, double y, guint state = 0) {
        auto& t = widget();
        // The grid is taken to be the table's first child; a widget added before it would receive
        // these events instead.
        Gtk::Widget* grid = t.get_children().front();
        GdkEvent* e = gdk_event_new(type);
        GdkDisplay* display = gdk_display_get_default();
        // An event made by hand carries no device, and GTK expects one on pointer events, so the
        // seat's pointer is set.
        gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
        if (type == GDK_MOTION_NOTIFY) {
            // gdk_event_free drops a reference on the event's window, so the event must own one.
            // Without g_object_ref the grid's window would lose a reference with each event.
            e->motion.window = GDK_WINDOW(g_object_ref(grid->get_window()->gobj()));
            e->motion.x = x;
            e->motion.y = y;
            e->motion.state = state;
        } else {
            // Any type but motion is filled in as a button event, so this helper suits presses and
            // releases but not scroll or crossing events, whose structs are laid out differently.
            e->button.window = GDK_WINDOW(g_object_ref(grid->get_window()->gobj()));
            e->button.button = 1;
            e->button.x = x;
            e->button.y = y;
            e->button.state = state;
        }
        // Hands the event directly to the grid, without the hit test a real pointer would go
        // through. The coordinates therefore decide alone which cell, handle or strip is meant.
        gtk_widget_event(grid->gobj(), e);
        gdk_event_free(e);
        gtk_test::pump(5);
    }
    void click(int row, int column) {
        // The rectangle is read once, before the press. Press and release land on the same point
        // even if the press changes the layout by opening the cell.
        const auto r = widget().cellRect(row, column);
        const double x = r.get_x() + r.get_width() / 2.0;
        const double y = r.get_y() + r.get_height() / 2.0;
        pointer(GDK_BUTTON_PRESS, x, y);
        pointer(GDK_BUTTON_RELEASE, x, y);
    }

    // Must be set before widget() or current() is called, as both read its id. Tests that build
    // their own table assign it themselves before opening the document.
    BlockPtr table;
};

// True when an action of the calculator bar shows its text cut to "…".
bool anyActionEllipsized(CalculatorBar& bar) {
    // A label's text is cut according to the width it was given, so the answer means nothing
    // before the bar has been allocated a size.
    gtk_test::pumpUntil([&] { return bar.get_allocated_width() > 1; }, 2000);
    gtk_test::pump(20);
    bool cut = false;
    for (Gtk::Widget* child : bar.get_children()) {
        if (auto* button = dynamic_cast<Gtk::Button*>(child)) {
            // Only buttons whose direct child is a label are looked at; a button holding an icon
            // or a box is passed over.
            if (auto* label = dynamic_cast<Gtk::Label*>(button->get_child())) {
                cut = cut || pango_layout_is_ellipsized(label->get_layout()->gobj());
            }
        }
    }
    return cut;
}

// The window as it is on screen, as a test artefact.
void saveWindow(Gtk::Window& window, const std::string& name) {
    gtk_test::pump(20);
    auto gdkWindow = window.get_window();
    auto image =
        Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height());
    // ASSERT_TRUE returns from this helper only. The calling test is marked as failed but goes on
    // with its next line.
    ASSERT_TRUE(image);
    design::gallery::saveArtifact(image, name);
}

TEST_F(TableFixture, AFormulaTypedInACellShowsItsValueAfterLeavingIt) {
    openWithTable();
    click(1, 1);
    // One click is enough to start editing; no selection step comes before it.
    ASSERT_EQ(widget().editingCell(), (formulas::TableCellAddress{1, 1}));
    EXPECT_TRUE(widget().field().is_focus());
    windowType("=1+2");
    EXPECT_EQ(cellText(1, 1), "=1+2");
    EXPECT_TRUE(formulas::tableCellFormulaOf(*current()->rows[1][1]));
    windowKey(GDK_KEY_Tab);  // leaves B2 for C2
    EXPECT_EQ(widget().editingCell(), (formulas::TableCellAddress{1, 2}));
    // The cell shows the result, 1 + 2 = 3, while the document keeps the typed text "=1+2".
    EXPECT_EQ(widget().displayText(1, 1), "3");
    // The whole formula undoes in one step.
    editor->undo();
    // Four keys were typed, yet a single undo has to bring the cell back to empty. The text is
    // awaited, not read at once.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return cellText(1, 1).empty(); }, 5000));
    EXPECT_EQ(cellText(1, 1), "");
}

TEST_F(TableFixture, TheCellEditorKeepsInsideItsCellAndTheTableIsNotTinted) {
    openWithTable();
    // The page beside the grid, inside the table's line: its colour with nothing selected.
    const auto besideGrid = [&] {
        gtk_test::pump(30);
        int x = 0;
        int y = 0;
        // The picture is taken from the window, so the point 6 px in from the table's right edge
        // and 6 px down is turned into window coordinates first.
        widget().translate_coordinates(*window, widget().get_allocated_width() - 6, 6, x, y);
        auto shot = Gdk::Pixbuf::create(window->get_window(), x, y, 1, 1);
        const guint8* p = shot->get_pixels();
        // The three colour values are copied out because the pixel memory belongs to shot, which
        // is released when the lambda returns.
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Sampled before the first click, so it is the reference for the untouched table.
    const auto plain = besideGrid();
    for (int column : {0, 1}) {
        click(1, column);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return widget().field().get_mapped(); }, 2000));
        gtk_test::pump(20);
        const auto cell = widget().cellRect(1, column);
        auto& field = widget().field();
        int x = 0;
        int y = 0;
        // Brings the field's corner into the table's coordinates, the ones cellRect uses, so that
        // the four edges can be compared directly.
        ASSERT_TRUE(field.translate_coordinates(widget(), 0, 0, x, y));
        EXPECT_GE(x, cell.get_x()) << column;
        EXPECT_GE(y, cell.get_y()) << column;
        EXPECT_LE(x + field.get_allocated_width(), cell.get_x() + cell.get_width()) << column;
        EXPECT_LE(y + field.get_allocated_height(), cell.get_y() + cell.get_height()) << column;
        EXPECT_EQ(besideGrid(), plain) << "the table is tinted while a cell is edited";
    }
}

TEST_F(TableFixture, TabOnTheLastCellAddsARowAndEditsItsFirstCell) {
    openWithTable();
    click(2, 2);
    windowKey(GDK_KEY_Tab);
    // The table had one header row and two body rows; Tab on (2, 2) makes the fourth, whose index
    // is 3.
    EXPECT_EQ(formulas::tableRowCount(*current()), 4);
    EXPECT_EQ(widget().editingCell(), (formulas::TableCellAddress{3, 0}));
    // Shift+Tab on the first cell ends editing and keeps the cell selected.
    click(0, 0);
    // With Shift held, the Tab key reports the keyval ISO_Left_Tab instead of Tab, so the test
    // sends that one.
    windowKey(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_FALSE(widget().editingCell());
    EXPECT_EQ(widget().cellSelection(), TableCellRange::cell(0, 0));
}

TEST_F(TableFixture, ShiftDownExtendsAndTypingReplacesASingleCell) {
    openWithTable();
    click(1, 0);
    // Escape turns editing into a plain cell selection. Only then do arrows act on the selection
    // rather than on the text in the field.
    windowKey(GDK_KEY_Escape);
    ASSERT_EQ(widget().cellSelection(), TableCellRange::cell(1, 0));
    windowKey(GDK_KEY_Down, GDK_SHIFT_MASK);
    // A range is written as row and column of one corner, then of the other: {1, 0, 2, 0} is
    // column 0 from row 1 to row 2.
    EXPECT_EQ(widget().cellSelection(), (TableCellRange{1, 0, 2, 0}));
    windowKey(GDK_KEY_Down, GDK_SHIFT_MASK);  // at the last row: nothing
    EXPECT_EQ(widget().cellSelection(), (TableCellRange{1, 0, 2, 0}));
    // Typing over a range changes nothing: neither the cells nor the table around them.
    windowType("x");
    EXPECT_EQ(cellText(1, 0), "");
    // The two blocks are the paragraph and the table, so the typed letter neither replaced the
    // table nor added a line.
    EXPECT_EQ(editor->document().size(), 2u);
    EXPECT_FALSE(widget().editingCell());
    windowKey(GDK_KEY_Up);
    // The plain arrow starts from the end that Shift+Down moved, row 2, and so arrives at row 1.
    // Counting from the top of the range would have given row 0.
    EXPECT_EQ(widget().cellSelection(), TableCellRange::cell(1, 0));
    windowType("7");
    EXPECT_EQ(cellText(1, 0), "7");
    // The key that opens the cell is also written into it, so the first character is not lost.
    EXPECT_EQ(widget().editingCell(), (formulas::TableCellAddress{1, 0}));
}

// Escape ends editing and keeps the cell selected; Escape again leaves the table for the line
// after it, made when the table ends the note.
TEST_F(TableFixture, EscapeOverTheSelectedCellsGoesToTheLineAfterTheTable) {
    openWithTable();
    click(1, 0);
    windowKey(GDK_KEY_Escape);
    ASSERT_EQ(widget().cellSelection(), TableCellRange::cell(1, 0));
    windowKey(GDK_KEY_Escape);
    ASSERT_EQ(editor->document().size(), 3u);
    // The id is kept to prove further down that the second way out of the table lands on this same
    // line and not on a new one.
    const std::string line = editor->document().at(2)->id;
    EXPECT_EQ(editor->document().at(2)->kind, BlockKind::Paragraph);
    // Both ends of the selection are equal, which makes it a caret at the start of the line.
    EXPECT_EQ(editor->selection(), (DocumentSelection{{line, 0}, {line, 0}}));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !widget().cellSelection(); }, 5000));
    EXPECT_TRUE(view->is_focus());
    // These keys go through the window, so the text reaches the new line only if the focus has
    // really left the table.
    windowType("after");
    EXPECT_EQ(editor->document().at(2)->text.toUtf8(), "after");
    // With a text line after the table, that line takes the caret and no line is added.
    click(0, 1);
    windowKey(GDK_KEY_Escape);
    windowKey(GDK_KEY_Escape);
    EXPECT_EQ(editor->document().size(), 3u);
    // The caret goes to the start of the line although it now holds "after".
    EXPECT_EQ(editor->selection(), (DocumentSelection{{line, 0}, {line, 0}}));
    // The header cell still has its default text: clicking it and leaving with Escape wrote
    // nothing.
    EXPECT_EQ(cellText(0, 1), "Column 2");
}

TEST_F(TableFixture, ARowHandleDraggedToTheEndMovesTheRow) {
    openWithTable();
    click(1, 0);
    windowType("first");
    windowKey(GDK_KEY_Escape);
    const auto handle = widget().rowHandleRect(1);
    const auto last = widget().cellRect(2, 0);
    const double x = handle.get_x() + handle.get_width() / 2.0;
    pointer(GDK_BUTTON_PRESS, x, handle.get_y() + 4);
    // Pressing the handle selects its whole row, columns 0 to 2, before any movement.
    EXPECT_EQ(widget().cellSelection(), (TableCellRange{1, 0, 1, 2}));
    // A point 4 px under the last row stands for the place after it, which is how a row is dropped
    // at the end.
    const double below = last.get_y() + last.get_height() + 4;
    // The button mask tells the grid that the button is still held, as it would be in a real drag.
    pointer(GDK_MOTION_NOTIFY, x, below, GDK_BUTTON1_MASK);
    pointer(GDK_BUTTON_RELEASE, x, below);
    // Row 1 goes to index 2 and the empty row that was there moves up to index 1. The selection
    // follows the moved row.
    EXPECT_EQ(cellText(2, 0), "first");
    EXPECT_EQ(cellText(1, 0), "");
    EXPECT_EQ(widget().cellSelection(), (TableCellRange{2, 0, 2, 2}));
    // Dropped on its own place: nothing moves.
    const auto again = widget().rowHandleRect(2);
    pointer(GDK_BUTTON_PRESS, x, again.get_y() + 4);
    pointer(GDK_BUTTON_RELEASE, x, again.get_y() + 4);
    EXPECT_EQ(cellText(2, 0), "first");
    // The shown handle says what it does; the gutter of a row without one says nothing.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return widget().tooltipAt(x, again.get_y() + 4) == "Drag selected rows"; }, 5000));
    EXPECT_EQ(widget().tooltipAt(x, widget().rowHandleRect(0).get_y() + 4), "");
}

TEST_F(TableFixture, AWideTableScrollsInItsBandAndKeepsTheSelectionInView) {
    auto before = makeParagraph(AttributedText::fromUtf8("Budget"), "paragraph", "p1");
    // Works on a copy of the new node, whose cells are then replaced, header row included, with
    // text wide enough to overflow the view.
    auto wide = std::make_shared<Block>(*formulas::createTableNode(12, 1));
    for (auto& row : wide->rows) {
        for (auto& cell : row) {
            formulas::TableCellOptions options;
            options.text = "a fairly long cell text";
            cell = formulas::createTableCellNode(options);
        }
    }
    table = wide;
    open(Document({before, table}));
    auto& t = widget();
    // The note never grows sideways: the grid scrolls inside the view's width.
    EXPECT_LE(t.get_allocated_width(), view->get_allocated_width());
    ASSERT_GT(t.maxHorizontalOffset(), 0);
    EXPECT_EQ(t.horizontalOffset(), 0);

    // Keyboard moves keep the focus cell 40 px inside the band.
    click(1, 0);
    windowKey(GDK_KEY_Escape);
    // Eleven steps lead from column 0 to column 11, the last of the twelve.
    for (int i = 0; i < 11; ++i) {
        windowKey(GDK_KEY_Right);
    }
    ASSERT_EQ(t.cellSelection(), TableCellRange::cell(1, 11));
    // The last column cannot come 40 px inside: the scroll stops at the grid's end, whole.
    EXPECT_EQ(t.horizontalOffset(), t.maxHorizontalOffset());
    const auto last = t.cellRect(1, 11);
    const auto band = t.band();
    // leftInset plus width is the right edge of the visible band, so the last cell is shown whole.
    EXPECT_LE(last.get_x() + last.get_width(), band.leftInset + band.width);
    windowKey(GDK_KEY_Left);  // column 10 is already 40 px inside: no scroll
    EXPECT_EQ(t.horizontalOffset(), t.maxHorizontalOffset());
    // One step left was already taken, so ten more go from column 10 to column 0 and bring the
    // scroll back to its start.
    for (int i = 0; i < 10; ++i) {
        windowKey(GDK_KEY_Left);
    }
    EXPECT_EQ(t.horizontalOffset(), 0);
    EXPECT_GE(t.cellRect(1, 0).get_x(), band.leftInset);

    // A plain wheel turn scrolls the note; a sideways one (or Shift) scrolls the table.
    auto wheel = [&](GdkScrollDirection direction, guint state) {
        GdkEvent* e = gdk_event_new(GDK_SCROLL);
        e->scroll.window = GDK_WINDOW(g_object_ref(t.get_window()->gobj()));
        e->scroll.direction = direction;
        e->scroll.state = state;
        gdk_event_set_device(
            e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        // gtk_widget_event runs this widget's handlers without passing the event to its parents.
        // The result thus says whether the table claimed the turn; false leaves it for the note.
        const bool handled = gtk_widget_event(GTK_WIDGET(t.gobj()), e);
        gdk_event_free(e);
        return handled;
    };
    t.setHorizontalOffset(0);
    EXPECT_FALSE(wheel(GDK_SCROLL_DOWN, 0));
    EXPECT_EQ(t.horizontalOffset(), 0);
    EXPECT_TRUE(wheel(GDK_SCROLL_DOWN, GDK_SHIFT_MASK));
    EXPECT_GT(t.horizontalOffset(), 0);
    // An offset far past the end is limited to the maximum instead of scrolling into empty space.
    t.setHorizontalOffset(1e9);
    EXPECT_EQ(t.horizontalOffset(), t.maxHorizontalOffset());
}

TEST_F(TableFixture, HandlesFadeInOnHoverAndOutWhenLeft) {
    openWithTable();
    auto& t = widget();
    const auto handle = t.rowHandleRect(1);
    pointer(GDK_MOTION_NOTIFY, handle.get_x() + 4, handle.get_y() + 4);
    // The comparison is exact, so the fade has to finish on 1.0 itself, not merely near it.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return t.rowHandleOpacity(1) == 1.0; }, 2000));
    EXPECT_EQ(t.rowHandleOpacity(2), 0);
    const auto cell = t.cellRect(1, 1);
    // This cell is in the same row as the handle. Pointing at the row is therefore not enough to
    // keep the handle shown; the pointer must be on the handle's side.
    pointer(GDK_MOTION_NOTIFY, cell.get_x() + 4, cell.get_y() + 4);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return t.rowHandleOpacity(1) == 0.0; }, 2000));
}

TEST_F(TableFixture, TheWikiLinkPanelKeysWinInsideACell) {
    std::vector<guint> offered;
    bool panelOpen = true;
    DocumentViewHooks hooks;
    hooks.handleWikiLinkKey = [&](GdkEventKey* event) {
        offered.push_back(event->keyval);
        // Returning true consumes the key, so the cell never acts on it. With the panel closed the
        // hook still sees the key but lets it through.
        return panelOpen && event->keyval == GDK_KEY_Return;
    };
    auto before = makeParagraph(AttributedText::fromUtf8("Budget"), "paragraph", "p1");
    table = formulas::createTableNode(3, 2);
    open(Document({before, table}), hooks);
    click(1, 0);
    windowKey(GDK_KEY_Return);  // the panel takes it: editing stays on the cell
    EXPECT_EQ(widget().editingCell(), (formulas::TableCellAddress{1, 0}));
    panelOpen = false;
    windowKey(GDK_KEY_Return);  // the cell's own Enter moves down
    EXPECT_EQ(widget().editingCell(), (formulas::TableCellAddress{2, 0}));
    EXPECT_GE(offered.size(), 2u);
}

TEST_F(TableFixture, ACalculationInACellSuggestsAndShiftEnterAppends) {
    openWithTable();
    click(1, 0);
    windowType("2+3");
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return widget().calculatorBar() && widget().calculatorBar()->get_visible(); }, 5000));
    ASSERT_TRUE(widget().calculatorBar()->get_visible());
    // The label previews what would be added after the typed text: 2 + 3 gives "... = 5".
    EXPECT_EQ(widget().calculatorBar()->appendLabel(), "... = 5");
    EXPECT_FALSE(anyActionEllipsized(*widget().calculatorBar()));
    saveWindow(*window, "table-cell-editing");
    windowKey(GDK_KEY_Return, GDK_SHIFT_MASK);
    EXPECT_EQ(cellText(1, 0), "2+3 = 5");
    // In a table the bar object stays and is only hidden, so visibility is checked here and not
    // the pointer.
    EXPECT_FALSE(widget().calculatorBar()->get_visible());
}

// The style, link and alignment tools show what the caret or selection of the cell carries.
TEST_F(TableFixture, TheToolbarsToolsLookActiveForWhatTheCellCarries) {
    openWithTable();
    click(1, 1);
    windowType("rain fall");
    auto& field = widget().field();
    // Positions 0 to 4 cover "rain"; the space is at 4 and "fall" runs from 5 to 8.
    field.select_region(0, 4);
    EXPECT_FALSE(widget().toolbarToolActive("Bold"));
    EXPECT_TRUE(widget().toolbarToolActive("Align left"));
    widget().toggleEditingAttribution(Attribution::bold());
    EXPECT_TRUE(current()->rows[1][1]->text.hasAttributionAt(Attribution::bold(), 0));
    field.select_region(0, 4);
    EXPECT_TRUE(widget().toolbarToolActive("Bold"));
    EXPECT_FALSE(widget().toolbarToolActive("Italic"));
    saveWindow(*window, "table-toolbar-bold");
    // Covers "in fal", of which only positions 2 and 3 are bold. The tool lights up only when the
    // whole selection has the style.
    field.select_region(2, 7);  // partly bold
    EXPECT_FALSE(widget().toolbarToolActive("Bold"));
    field.set_position(2);  // a caret
    // Position 2 is inside the bold word, yet a bare caret does not light Bold. The link tool
    // differs: below, it does react to a caret inside a link.
    EXPECT_FALSE(widget().toolbarToolActive("Bold"));

    widget().applyLinkToEditingText("https://example.org/rain", std::nullopt, {{0, 4}});
    field.set_position(2);
    EXPECT_TRUE(widget().toolbarToolActive("Link"));
    EXPECT_FALSE(widget().toolbarToolActive("Wiki link"));
    // GTK takes -1 as the end of the text, here 9, well outside the link on 0 to 4.
    field.set_position(-1);
    EXPECT_FALSE(widget().toolbarToolActive("Link"));

    widget().setEditingAlignment(formulas::TableCellAlignment::center);
    // The alignment is kept in the cell's metadata under "textAlign", not as an attribution on the
    // text.
    EXPECT_EQ(current()->rows[1][1]->metadata["textAlign"], "center");
    EXPECT_TRUE(widget().toolbarToolActive("Align center"));
    EXPECT_FALSE(widget().toolbarToolActive("Align left"));
    // Showing the look clicks nothing: the cell kept its text and alignment.
    EXPECT_EQ(cellText(1, 1), "rain fall");
}

TEST_F(TableFixture, TheToolbarSetsTheCellStyleAndTheStripsAddRowsAndColumns) {
    openWithTable();
    click(1, 1);
    ASSERT_TRUE(widget().toolbarShown());
    EXPECT_EQ(widget().toolbarStyleLabel(), "Body");
    widget().setEditingBlockType("header2");
    EXPECT_EQ(widget().toolbarStyleLabel(), "H2");
    EXPECT_EQ(current()->rows[1][1]->blockType(), "header2");
    EXPECT_EQ(widget().editingCell(), (formulas::TableCellAddress{1, 1}));
    // "Use as formula" on an empty cell gives "=".
    widget().toggleEditingFormula();
    EXPECT_EQ(cellText(1, 1), "=");
    windowKey(GDK_KEY_Escape);
    EXPECT_FALSE(widget().toolbarShown());

    const auto row = widget().addRowStrip();
    // The press alone adds the row; no release is needed.
    pointer(GDK_BUTTON_PRESS, row.get_x() + 4, row.get_y() + 4);
    EXPECT_EQ(formulas::tableRowCount(*current()), 4);
    // Read after the row was added, because the strip's place follows the table's new size.
    const auto column = widget().addColumnStrip();
    pointer(GDK_BUTTON_PRESS, column.get_x() + 4, column.get_y() + 4);
    EXPECT_EQ(formulas::tableColumnCount(*current()), 4);
}

TEST_F(TableFixture, LinksGoIntoTheCellFromTheDialogAndTheNotePicker) {
    std::function<void(std::optional<formulas::NotePickerEntry>)> answer;
    DocumentViewHooks hooks;
    // Holds the picker's callback back, so the test itself chooses when the note is picked and
    // which one it is.
    hooks.pickNoteLink = [&answer](auto done) { answer = std::move(done); };
    auto before = makeParagraph(AttributedText::fromUtf8("Budget"), "paragraph", "p1");
    table = formulas::createTableNode(2, 1);
    open(Document({before, table}), std::move(hooks));
    click(1, 0);
    widget().insertLinkIntoCell();
    auto* dialog = widget().linkDialog();
    ASSERT_NE(dialog, nullptr);
    Gtk::Entry* entry = nullptr;
    for (auto* child : dialog->get_content_area()->get_children()) {
        // Keeps the first entry found directly in the content area; later ones are ignored.
        entry = entry != nullptr ? entry : dynamic_cast<Gtk::Entry*>(child);
    }
    ASSERT_NE(entry, nullptr);
    // The spaces around the address must not reach the cell, neither in its text nor in the link.
    entry->set_text("  https://example.org/a  ");
    dialog->response(Gtk::RESPONSE_OK);
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return cellText(1, 0) == "https://example.org/a"; }, 5000));
    EXPECT_EQ(cellText(1, 0), "https://example.org/a");
    EXPECT_TRUE(current()->rows[1][0]->text.hasAttributionAt(
        Attribution::link("https://example.org/a"), 0));

    EXPECT_EQ(widget().editingCell(), (formulas::TableCellAddress{1, 0}));
    widget().insertWikiLinkIntoCell();
    ASSERT_TRUE(answer);
    // The title is trimmed to "Plan", and the link is built from the sync id "sync-7", not from
    // the number 7.
    answer(formulas::NotePickerEntry{7, std::string("sync-7"), std::string("  Plan ")});
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return cellText(1, 0) == "https://example.org/aPlan"; }, 5000));
    EXPECT_EQ(cellText(1, 0), "https://example.org/aPlan");
    // The address before it has 21 characters, so "Plan" starts at 21 and position 22 is its
    // second letter.
    EXPECT_TRUE(current()->rows[1][0]->text.hasAttributionAt(
        Attribution::link("kestrova://thought/sync-7"), 22));
}

TEST_F(TableFixture, CellLinksOpenWithoutAskingOnlyForWebAndMail) {
    std::vector<std::string> opened;
    std::vector<std::string> asked;
    DocumentViewHooks hooks;
    hooks.openExternal = [&opened](const std::string& url) { opened.push_back(url); };
    hooks.confirmUnknownLink = [&asked](const std::string& url) {
        asked.push_back(url);
        // Refuses the link, so a url that was asked about must not turn up in opened.
        return false;
    };
    auto grid = std::make_shared<Block>(*formulas::createTableNode(2, 1));
    auto withLink = [](const BlockPtr& cell, const std::string& url) {
        auto copy = std::make_shared<Block>(*cell);
        copy->text = AttributedText::fromUtf8("a long enough link");
        copy->text.addAttribution(Attribution::link(url), 0, copy->text.length());
        return copy;
    };
    grid->rows[1][0] = withLink(grid->rows[1][0], "mailto:a@example.org");
    grid->rows[1][1] = withLink(grid->rows[1][1], "file:///etc/passwd");
    table = grid;
    open(Document({table}), std::move(hooks));
    auto icon = [this](int column) {
        const auto r = widget().cellRect(1, column);
        // Aims 12 px in from the cell's right edge at half height, where the link icon is hit.
        return std::pair<double, double>{r.get_x() + r.get_width() - 12.0,
                                         r.get_y() + r.get_height() / 2.0};
    };
    for (int column : {0, 1}) {
        const auto [x, y] = icon(column);
        pointer(GDK_BUTTON_PRESS, x, y);
        pointer(GDK_BUTTON_RELEASE, x, y);
    }
    // The mail link opens without a question, while the file link is passed to the confirmation
    // and stays out of this list.
    EXPECT_EQ(opened, (std::vector<std::string>{"mailto:a@example.org"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"file:///etc/passwd"}));
    // A click on the icon opens the link and does not start editing the cell.
    EXPECT_FALSE(widget().editingCell());
}

TEST_F(TableFixture, TheNotePickerFiltersByTitle) {
    NotePickerDialog dialog(nullptr, {{1, std::nullopt, std::string("Groceries")},
                                      {2, std::nullopt, std::string("Éclairs recipe")},
                                      {3, std::nullopt, std::nullopt}});
    // The note without a title is counted too, so it is listed while there is no query.
    EXPECT_EQ(dialog.shownCount(), 3u);
    // The capitals, accent included, must match "Éclairs recipe", so the comparison ignores case
    // beyond plain ASCII.
    dialog.search().set_text("ÉCLAIR");
    // The search field reports after a short pause.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return dialog.shownCount() == 1u; }, 5000));
    EXPECT_EQ(dialog.shownCount(), 1u);
    ASSERT_TRUE(dialog.chosen());
    EXPECT_EQ(dialog.chosen()->id, 2);
}

// With the note search, a typed query finds notes beyond the ones the picker was given (older
// notes, sensitive ones while shown); an empty query lists the given ones again.
TEST_F(TableFixture, TheNotePickerSearchesEveryNote) {
    std::vector<std::string> asked;
    NotePickerSearch search =
        [&asked](std::string query) -> Task<std::vector<formulas::NotePickerEntry>> {
        asked.push_back(query);
        co_return std::vector<formulas::NotePickerEntry>{
            {9, std::string("sync-9"), std::string("Kitchen plans (2019)")}};
    };
    NotePickerDialog dialog(
        nullptr,
        {{1, std::nullopt, std::string("Groceries")}, {2, std::nullopt, std::string("Trip")}},
        search);
    EXPECT_EQ(dialog.shownCount(), 2u);
    dialog.search().set_text("plans");
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return dialog.chosen() && dialog.chosen()->id == 9; }, 2000));
    EXPECT_EQ(dialog.shownCount(), 1u);
    EXPECT_EQ(asked.back(), "plans");
    dialog.search().set_text("");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return dialog.shownCount() == 2u; }, 2000));
}

TEST_F(TableFixture, TypingACalculationInAParagraphShowsTheBarAndShiftEnterAppends) {
    open(Document({makeParagraph(AttributedText(), "paragraph", "p1")}));
    caret("p1", 0);
    type("2+3");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view->calculatorBar() != nullptr; }, 5000));
    auto* bar = view->calculatorBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->appendLabel(), "... = 5");
    EXPECT_EQ(bar->replaceLabel(), "5");
    EXPECT_FALSE(anyActionEllipsized(*bar));  // the actions read in full, not "…"
    saveWindow(*window, "calculator-bar");
    key(GDK_KEY_Return, GDK_SHIFT_MASK);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return editor->document().at(0)->text.toUtf8() == "2+3 = 5"; }, 5000));
    EXPECT_EQ(editor->document().at(0)->text.toUtf8(), "2+3 = 5");
    EXPECT_EQ(view->calculatorBar(), nullptr);
    expectInSync();
}

TEST_F(TableFixture, InsertModeWritesAtOnceAndEscapeHidesTheBar) {
    auto mode = calculator::InlineCalculatorMode::insert;
    DocumentViewHooks hooks;
    hooks.calculatorSettings = [&mode] {
        calculator::InlineCalculatorSettings s;
        s.mode = mode;
        return s;
    };
    open(Document({makeParagraph(AttributedText(), "paragraph", "p1")}), std::move(hooks));
    caret("p1", 0);
    type("2+3");
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return editor->document().at(0)->text.toUtf8() == "2+3 = 5"; }, 5000));
    EXPECT_EQ(editor->document().at(0)->text.toUtf8(), "2+3 = 5");
    EXPECT_EQ(view->calculatorBar(), nullptr);

    mode = calculator::InlineCalculatorMode::suggest;
    key(GDK_KEY_Return);
    type("4*2");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view->calculatorBar() != nullptr; }, 5000));
    ASSERT_NE(view->calculatorBar(), nullptr);
    key(GDK_KEY_Escape);
    EXPECT_EQ(view->calculatorBar(), nullptr);
    EXPECT_EQ(editor->document().at(1)->text.toUtf8(), "4*2");
    // Enter without Shift starts a new line as usual.
    type(" ");
    gtk_test::pump(20);
    key(GDK_KEY_Return);
    EXPECT_EQ(editor->document().size(), 3u);
}

TEST_F(TableFixture, CellsAreDrawnInTheirStylesWithTooltipsAndLinkMarks) {
    // Header 1, bold, a linked, a code, a quote cell and a division by zero.
    auto cellOf = [](const std::string& id, AttributedText text, const std::string& type) {
        auto c = std::make_shared<Block>(
            *formulas::createTableCellNode({"", false, type, std::nullopt}));
        c->id = id;
        c->text = std::move(text);
        if (!c->text.empty() && c->text.text.front() == u'=') {
            c->metadata[formulas::kCellFormulaKey] = c->text.toUtf8();
        }
        return BlockPtr(c);
    };
    auto bold = AttributedText::fromUtf8("Bold");
    bold.addAttribution(Attribution::bold(), 0, 4);
    auto linked = AttributedText::fromUtf8("Plans");
    linked.addAttribution(Attribution::link("kestrova://thought/7"), 0, 5);
    table = formulas::createTableNode(3, 2);
    auto rows = formulas::tableRowsOf(*table);
    rows[1] = {cellOf("h1", AttributedText::fromUtf8("Big"), "header1"),
               cellOf("bo", bold, "paragraph"), cellOf("li", linked, "paragraph")};
    rows[2] = {cellOf("co", AttributedText::fromUtf8("x = 1"), "code"),
               cellOf("qu", AttributedText::fromUtf8("Said"), "blockquote"),
               cellOf("dz", AttributedText::fromUtf8("=1/0"), "paragraph")};
    table = formulas::tableWithRows(*table, rows);
    open(Document({makeParagraph(AttributedText::fromUtf8("Budget"), "paragraph", "p1"), table}));
    auto& t = widget();
    gtk_test::pumpUntil([&] { return t.get_allocated_height() > 1; }, 2000);

    EXPECT_EQ(t.displayText(2, 2), "#DIV/0!");
    // The 20 px heading makes its row taller than the 16 px body row below it.
    EXPECT_GT(t.cellRect(1, 0).get_height(), t.cellRect(2, 1).get_height());
    EXPECT_GE(t.cellLook(1, 1).runs.front().style.text.fontWeight, 700);
    ASSERT_TRUE(t.cellLook(1, 2).link);
    EXPECT_TRUE(t.cellLook(1, 2).link->noteLink);

    auto middle = [&](const Gdk::Rectangle& r) {
        return std::pair{r.get_x() + r.get_width() / 2.0, r.get_y() + r.get_height() / 2.0};
    };
    const auto [ex, ey] = middle(t.cellRect(2, 2));
    const std::string errorTip = t.tooltipAt(ex, ey);
    EXPECT_FALSE(errorTip.empty());
    EXPECT_NE(errorTip, "#DIV/0!");
    const auto [bx, by] = middle(t.cellRect(1, 1));
    EXPECT_EQ(t.tooltipAt(bx, by), "");  // a text cell has none
    const auto [rx, ry] = middle(t.addRowStrip());
    EXPECT_EQ(t.tooltipAt(rx, ry), "Add row to the bottom");
    const auto [cx, cy] = middle(t.addColumnStrip());
    EXPECT_EQ(t.tooltipAt(cx, cy), "Add column to the right");
    saveWindow(*window, "table-cell-styles");
}

TEST_F(TableFixture, ScreenshotsInTheLightAndDarkThemes) {
    for (auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        auto grid = formulas::createTableNode(3, 3);
        Editor shown(
            Document({makeParagraph(AttributedText::fromUtf8("Costs"), "paragraph", "p"), grid}));
        DocumentView page(shown);
        page.set_size_request(640, -1);
        auto image = design::gallery::render(page, 640, 400);
        ASSERT_TRUE(image);
        const auto name =
            std::string("table-") + (mode == design::AppThemeMode::softDark ? "dark" : "light");
        EXPECT_TRUE(std::filesystem::exists(design::gallery::saveArtifact(image, name)));
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

}  // namespace
}  // namespace kestrova::thought_editor::view
