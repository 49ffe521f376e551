// The writing surface of the note page under the virtual display: the caret stays in view for
// every way it moves in a long note, the document keeps its reading column, the slash menu's
// table takes the typing in its first cell, and the find bar steps with Enter and Shift+Enter,
// marks every match and keeps the selection toolbar off the match; caret popups are opaque.
#include <gdk/gdkkeysyms.h>

#include "features/thought_editor/view/caret_follow.h"
#include "features/thought_editor/view/ui/calculator_bar.h"
#include "features/thought_editor/view/ui/editor_body_surface.h"
#include "features/thought_editor/view/ui/interactive_table.h"
#include "page_fixture.h"
#include "support/slow_frames.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"

namespace kestrova::thought_editor::view {
namespace {

// A note of `lines` paragraphs, "line 1" ... , the last one "last zebra".
std::string longNote(int lines) {
    std::string body = "Long";
    for (int i = 1; i < lines; ++i) {
        body += "\n\nline " + std::to_string(i);
    }
    return body + "\n\nlast zebra";
}

// Whether `widget` paints its inside fully opaque when drawn alone onto a transparent surface:
// every pixel but a 2 px edge and the 12 px rounded corners, so the text under a popup never
// shows through.
bool paintsOpaque(Gtk::Widget& widget) {
    const int width = widget.get_allocated_width();
    const int height = widget.get_allocated_height();
    if (width <= 24 || height <= 24) {
        return false;
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(widget.gobj(), cr->cobj());
    surface->flush();
    const unsigned char* data = surface->get_data();
    for (int y = 2; y < height - 2; ++y) {
        for (int x = 2; x < width - 2; ++x) {
            const bool corner = (x < 12 || x >= width - 12) && (y < 12 || y >= height - 12);
            // Cairo's ARGB32 is native-endian: alpha is the high byte of each 32-bit pixel.
            const auto pixel =
                *reinterpret_cast<const std::uint32_t*>(data + y * surface->get_stride() + x * 4);
            if (!corner && (pixel >> 24) != 0xFF) {
                return false;
            }
        }
    }
    return true;
}

// Laid out at its size (a popup shown a moment ago may still have its first allocation).
bool laidOut(Gtk::Widget& widget) {
    return widget.get_mapped() && widget.get_allocated_width() > 24 &&
           widget.get_allocated_height() > 24;
}

class EditorSurface : public PageFixture {
  protected:
    // The caret's rectangle in the scroller's own coordinates (its visible page).
    std::optional<Gdk::Rectangle> caretInScroller() {
        const auto caret = view().caretRect();
        int x = 0;
        int y = 0;
        if (!caret || !view().translate_coordinates(page->scroller(), static_cast<int>(caret->x),
                                                    static_cast<int>(caret->y), x, y)) {
            return std::nullopt;
        }
        return Gdk::Rectangle(x, y, 1, static_cast<int>(caret->height));
    }
    bool caretShows() {
        const auto caret = caretInScroller();
        return caret && caret->get_y() >= 0 &&
               caret->get_y() + caret->get_height() <= page->scroller().get_allocated_height();
    }
    // Waits for the reveal, which runs on the next frames.
    bool waitCaretShows() {
        return gtk_test::pumpUntil([&] { return caretShows(); }, 3000);
    }
    double scrollValue() { return page->scroller().get_vadjustment()->get_value(); }
    void scrollTo(double value) {
        page->scroller().get_vadjustment()->set_value(value);
        gtk_test::pump(30);
    }
    void caretAt(std::size_t block, std::size_t offset) {
        const auto& doc = page->state().document();
        auto r = std::make_shared<ChangeSelectionRequest>();
        r->selection = DocumentSelection::collapsed({doc.at(block)->id, offset});
        page->state().editor().execute(r);
        settle();
    }
    // A long note, laid out, with the caret at the top and the view focused.
    void openLong(int lines = 80) {
        open(createNote(longNote(lines)));
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                auto adjustment = page->scroller().get_vadjustment();
                return adjustment->get_upper() > adjustment->get_page_size() * 3;
            },
            5000));
        view().grab_focus();
        caretAt(0, 0);
        scrollTo(0);
    }
};

TEST(CaretFollow, RevealMovesAsLittleAsPossibleAndStaysInRange) {
    struct Case {
        const char* what;
        double value, top, bottom;
        std::optional<double> expected;
    };
    // A page of 300 over 1000 of content, a margin of 24.
    for (const auto& c : {
             Case{"already shown", 100, 150, 170, std::nullopt},
             Case{"below: bottom plus margin at the page's end", 0, 400, 420, 144},
             Case{"flush on the bottom edge: the margin below it is kept", 0, 280, 300, 24},
             Case{"above: top minus margin at the page's top", 500, 200, 220, 176},
             Case{"past the end: clamped to upper - page", 600, 990, 1000, 700},
             Case{"before the start: clamped to 0", 100, 10, 30, 0},
             Case{"taller than the page: its top", 0, 400, 800, 376},
         }) {
        EXPECT_EQ(scrollValueRevealing(c.value, 300, 1000, c.top, c.bottom, 24), c.expected)
            << c.what;
    }
    EXPECT_EQ(scrollValueRevealing(0, 0, 1000, 400, 420), std::nullopt);  // nothing laid out
    EXPECT_EQ(scrollValueAfterPages(100, 300, 1000, 1), 400);
    EXPECT_EQ(scrollValueAfterPages(600, 300, 1000, 2), 700);
    EXPECT_EQ(scrollValueAfterPages(100, 300, 1000, -1), 0);
}

TEST_F(EditorSurface, TheCaretStaysInViewForEveryWayItMoves) {
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"typing at the end of the note",
         [this] {
             caretAt(page->state().document().size() - 1, 10);
             scrollTo(0);
             key(view(), GDK_KEY_x);
         }},
        {"Ctrl+End", [this] { key(view(), GDK_KEY_End, GDK_CONTROL_MASK); }},
        {"Down past the last visible line",
         [this] {
             for (int i = 0; i < 40; ++i) {
                 key(view(), GDK_KEY_Down);
             }
         }},
        {"a find jump to the last line",
         [this] {
             page->findBar().open();
             page->findBar().field().set_text("zebra");
             settle();
         }},
    };
    for (const auto& c : cases) {
        openLong();
        ASSERT_EQ(scrollValue(), 0) << c.what;
        c.act();
        EXPECT_TRUE(waitCaretShows()) << c.what;
        EXPECT_GT(scrollValue(), 0) << c.what;
        close();
    }
}

TEST_F(EditorSurface, PageDownMovesTheCaretAPageAndUndoBringsItBack) {
    openLong();
    const double pageSize = page->scroller().get_vadjustment()->get_page_size();
    const int blocks = static_cast<int>(page->state().document().size());
    // Real keys through the X server where it can: the text view's own key bindings.
    const auto press = [&](guint keyval, guint state = 0) {
        if (gtk_test::hasXTest()) {
            gtk_test::pointerTo(GTK_WIDGET(view().gobj()), 100, 20);
            state != 0 ? gtk_test::keyChord({GDK_KEY_Control_L, keyval})
                       : gtk_test::keyChord({keyval});
            settle();
        } else {
            key(view(), keyval, state);
        }
    };
    press(GDK_KEY_Page_Down);
    ASSERT_TRUE(waitCaretShows());
    // One page on, not GtkTextView's jump to the end of a view laid out at its full height.
    EXPECT_NEAR(scrollValue(), pageSize, pageSize * 0.15);
    const int line = view().get_buffer()->get_insert()->get_iter().get_line();
    EXPECT_GT(line, 5);
    EXPECT_LT(line, blocks - 5);
    press(GDK_KEY_Page_Up);
    ASSERT_TRUE(waitCaretShows());
    EXPECT_LT(scrollValue(), pageSize * 0.15);

    // An edit at the end, then the view back at the top: undo shows where it changed.
    caretAt(static_cast<std::size_t>(blocks - 1), 10);
    press(GDK_KEY_y);
    advance(450ms);
    ASSERT_EQ(page->state().document().at(blocks - 1)->text.toUtf8(), "last zebray");
    // The key's own reveal follows the caret until it has shown over a few frames: let it end
    // before scrolling away, as a reader's scroll comes after the text moved.
    ASSERT_TRUE(waitCaretShows());
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_TRUE(gtk_test::drawNow(view()));
    }
    scrollTo(0);
    ASSERT_FALSE(caretShows());
    press(GDK_KEY_z, GDK_CONTROL_MASK);
    // The persisted undo reads its step on the database's worker and swaps the document; the
    // view then loads the note again and follows the caret (slow beside other tests under the
    // sanitizers).
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            settle();
            return page->state().document().at(blocks - 1)->text.toUtf8() == "last zebra" &&
                   caretShows();
        },
        gtk_test::kSanitizerBuild ? 30000 : 5000));
    EXPECT_EQ(page->state().document().at(blocks - 1)->text.toUtf8(), "last zebra");
}

TEST_F(EditorSurface, TheTextKeepsReadingMarginsAndALineLengthCap) {
    for (auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        for (const int width : {500, 1600}) {
            const auto id =
                createNote("Margins\n\n" + std::string(60, 'w') + " " + std::string(400, 'a'));
            page = std::make_unique<ThoughtEditorPage>(id, services());
            window = std::make_unique<Gtk::Window>();
            window->set_default_size(width, 600);
            window->add(*page);
            window->show_all();
            settle();
            // The page may ask for a little more than the narrow window (its header's minimum);
            // the margins are measured on the width it was given.
            ASSERT_TRUE(
                gtk_test::pumpUntil([&] { return page->get_allocated_width() >= width; }, 3000))
                << page->get_allocated_width() << " for " << width;
            gtk_test::pump(60);
            const int shown = page->get_allocated_width();
            // The first character's left edge, and the widest line, in page coordinates.
            Gdk::Rectangle first;
            view().get_iter_location(view().get_buffer()->begin(), first);
            int left = 0;
            int top = 0;
            view().buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, first.get_x(), first.get_y(),
                                           left, top);
            view().translate_coordinates(*page, left, top, left, top);
            const int inset = readingColumnFor(false).sideInset;
            EXPECT_GE(left, inset) << width;
            const int textWidth = view().get_allocated_width() - 2 * inset;
            EXPECT_LE(textWidth, kReadingLineWidth) << width;
            if (shown > kReadingLineWidth + 2 * inset) {
                // Centred on the wide pane.
                EXPECT_NEAR(left, (shown - kReadingLineWidth) / 2, 2) << width;
            }
            const bool dark = mode == design::AppThemeMode::softDark;
            screenshot(std::string("reading-column-") + (dark ? "dark-" : "light-") +
                       std::to_string(width));
            close();
        }
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

// The full-window editor holds its body in a centred card at most 980 wide with a faint outline;
// an editor in a pane has none.
TEST_F(EditorSurface, TheFullWindowBodySitsInACentredOutlinedCard) {
    for (auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        for (const bool embedded : {false, true}) {
            for (const int width : {500, 1600}) {
                const std::string what = std::string(embedded ? "pane " : "window ") +
                                         std::to_string(width) +
                                         (mode == design::AppThemeMode::softDark ? " dark" : "");
                ThoughtEditorPageOptions options;
                options.embedded = embedded;
                auto& p = open(createNote("Card\n\nA short body."), std::move(options));
                window->resize(width, 600);
                ASSERT_TRUE(
                    gtk_test::pumpUntil([&] { return p.get_allocated_width() >= width; }, 3000))
                    << what;
                gtk_test::pump(60);
                auto* surface = gtk_test::findOfType<EditorBodySurface>(p);
                ASSERT_NE(surface, nullptr) << what;
                int sx = 0;
                int sy = 0;
                ASSERT_TRUE(surface->translate_coordinates(p, 0, 0, sx, sy));
                const EditorCardRect card =
                    editorCardRect(surface->get_allocated_width(), surface->get_allocated_height());
                auto image = Cairo::ImageSurface::create(
                    Cairo::FORMAT_ARGB32, p.get_allocated_width(), p.get_allocated_height());
                gtk_widget_draw(GTK_WIDGET(p.gobj()), Cairo::Context::create(image)->cobj());
                image->flush();
                auto pixel = [&](int x, int y) {
                    return *reinterpret_cast<const std::uint32_t*>(
                               image->get_data() + y * image->get_stride() + x * 4) &
                           0xFFFFFF;
                };
                const int y = sy + static_cast<int>(card.y + card.h * 0.8);
                const int left = sx + static_cast<int>(card.x);
                const int right = sx + static_cast<int>(card.x + card.w) - 1;
                const bool outlined =
                    pixel(left, y) != pixel(left - 3, y) && pixel(right, y) != pixel(right + 3, y);
                EXPECT_EQ(outlined, !embedded) << what;
                if (!embedded) {
                    EXPECT_EQ(card.w, std::min(980, surface->get_allocated_width() - 16)) << what;
                    EXPECT_NEAR(card.x + card.w / 2, surface->get_allocated_width() / 2.0, 1)
                        << what;
                    // Inside the card, the page's own colour again.
                    EXPECT_EQ(pixel(left + 3, y), pixel(left - 3, y)) << what;
                }
                screenshot(std::string("body-card-") + (embedded ? "pane-" : "window-") +
                           (mode == design::AppThemeMode::softDark ? "dark-" : "light-") +
                           std::to_string(width));
                close();
            }
        }
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

TEST_F(EditorSurface, TheSlashTableTakesThePlaceOfItsLineAndTheTypingInItsFirstCell) {
    auto& p = open(createNote("Slash\n\nabove"));
    view().grab_focus();
    caretAt(0, 5);
    key(view(), GDK_KEY_Return);
    for (guint k : {GDK_KEY_slash, GDK_KEY_t, GDK_KEY_a, GDK_KEY_b}) {
        key(view(), k);
    }
    ASSERT_TRUE(p.slashMenu()->isShown());
    ASSERT_EQ(p.slashMenu()->matches().front()->id, "table");
    key(view(), GDK_KEY_Return);
    const Document& doc = p.state().document();
    ASSERT_GE(doc.size(), 2u);
    EXPECT_EQ(doc.at(0)->text.toUtf8(), "above");
    ASSERT_EQ(doc.at(1)->kind, BlockKind::Table) << "no empty paragraph above the table";
    auto* table = dynamic_cast<InteractiveTable*>(view().binding().embedOf(doc.at(1)->id));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->editingCell(), (formulas::TableCellAddress{0, 0}));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return table->field().is_focus(); }, 2000));
    for (guint k : {GDK_KEY_Q, GDK_KEY_t, GDK_KEY_y}) {
        key(table->field(), k, k == GDK_KEY_Q ? GDK_SHIFT_MASK : 0);
    }
    EXPECT_EQ(p.state().document().at(1)->rows[0][0]->text.toUtf8(), "Qty");
    screenshot("slash-table-first-cell");
}

TEST_F(EditorSurface, FindStepsWithEnterMarksEveryMatchAndKeepsTheToolbarOffIt) {
    auto& p = open(createNote("Find\n\nalpha beta\n\nbeta gamma\n\nbeta"));
    view().grab_focus();
    key(view(), GDK_KEY_f, GDK_CONTROL_MASK);
    ASSERT_TRUE(p.findBar().isOpen());
    p.findBar().field().set_text("beta");
    settle();
    EXPECT_EQ(p.findBar().counter().get_text(), "1/3");
    EXPECT_EQ(view().findMarks().size(), 3u);  // every match, not only the current one
    const auto selected = [&] { return p.state().editor().selection()->base.nodeId; };
    const auto& doc = p.state().document();
    EXPECT_EQ(selected(), doc.at(0)->id);

    // Enter and Shift+Enter in the field step, and the field keeps the keys.
    key(p.findBar().field(), GDK_KEY_Return);
    EXPECT_EQ(p.findBar().counter().get_text(), "2/3");
    EXPECT_EQ(selected(), doc.at(1)->id);
    key(p.findBar().field(), GDK_KEY_Return);
    EXPECT_EQ(p.findBar().counter().get_text(), "3/3");
    key(p.findBar().field(), GDK_KEY_Return, GDK_SHIFT_MASK);
    EXPECT_EQ(p.findBar().counter().get_text(), "2/3");
    EXPECT_TRUE(p.findBar().field().is_focus());
    EXPECT_EQ(doc.size(), 3u);  // no line break anywhere

    // The next-match button hands the focus to the note: no toolbar over the match.
    p.findBar().step(+1);
    settle();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view().is_focus(); }, 5000));
    ASSERT_TRUE(view().is_focus());
    EXPECT_FALSE(p.selectionToolbar()->isShown());
    screenshot("find-marks");
    // Closed, the bar takes its marks along and leaves no toolbar behind.
    key(view(), GDK_KEY_Escape);
    settle();
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !p.findBar().isOpen(); }, 5000));
    EXPECT_FALSE(p.findBar().isOpen());
    EXPECT_TRUE(view().findMarks().empty());
    EXPECT_FALSE(p.selectionToolbar()->isShown());
    // A selection the user makes gets its toolbar again.
    auto select = std::make_shared<ChangeSelectionRequest>();
    select->selection = DocumentSelection{{doc.at(0)->id, 0}, {doc.at(0)->id, 5}};
    select->reason = "userInteraction";
    p.state().editor().execute(select);
    settle();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.selectionToolbar()->isShown(); }, 2000));
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

TEST_F(EditorSurface, TheSlashMenuAndTheCalculatorBarAreOpaqueInBothThemes) {
    for (auto mode : {design::AppThemeMode::softWhite, design::AppThemeMode::softDark}) {
        const bool dark = mode == design::AppThemeMode::softDark;
        SCOPED_TRACE(dark ? "dark" : "light");
        design::ThemeRuntime::instance().apply(mode, false);
        auto& p = open(createNote("Popups\n\n" + longNote(12)));
        view().grab_focus();
        caretAt(0, 6);
        key(view(), GDK_KEY_Return);
        key(view(), GDK_KEY_slash);
        ASSERT_TRUE(p.slashMenu()->isShown());
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return laidOut(p.slashMenu()->card()); }, 2000));
        EXPECT_TRUE(paintsOpaque(p.slashMenu()->card()));
        screenshot(std::string("slash-menu-") + (dark ? "dark" : "light"));
        key(view(), GDK_KEY_Escape);
        key(view(), GDK_KEY_BackSpace);

        for (guint k : {GDK_KEY_2, GDK_KEY_plus, GDK_KEY_3}) {
            key(view(), k);
        }
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return view().calculatorBar() && laidOut(*view().calculatorBar()); }, 2000));
        EXPECT_TRUE(paintsOpaque(*view().calculatorBar()));
        screenshot(std::string("calculator-bar-") + (dark ? "dark" : "light"));
        close();
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

TEST_F(EditorSurface, TheBodyStandsOnAPageOfTheEditorSurfaceColourInEveryTheme) {
    open(createNote("A short note"));
    for (const auto mode :
         {design::AppThemeMode::softWhite, design::AppThemeMode::softDark,
          design::AppThemeMode::softClassicLight, design::AppThemeMode::softClassicDark}) {
        design::ThemeRuntime::instance().apply(mode, false);
        gtk_test::pump(60);
        const design::AppThemeData theme = design::buildAppThemeData(mode);
        const unsigned expected = theme.markdown.editorSurfaceColor.value_or(theme.scheme.surface);
        // Drawn alone, the page shows its own paint only: the square-cornered fill reaches the
        // body's bottom corners, beside and below the short text.
        const auto image = design::gallery::drawWidget(*page);
        ASSERT_TRUE(image);
        const int w = image->get_width();
        const int h = image->get_height();
        for (const auto& [x, y] :
             {std::pair{w - 3, h - 1}, std::pair{0, h - 1}, std::pair{w / 2, h - 40}}) {
            const unsigned pixel = design::gallery::pixelAt(image, x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((expected >> shift) & 0xFF), 2)
                    << design::toString(mode) << " at " << x << "," << y << std::hex << " 0x"
                    << pixel;
            }
        }
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

}  // namespace
}  // namespace kestrova::thought_editor::view
