// The marks beside list items and quotes keep their places between frames; after each change
// that moves a line's start (text above or in it, a line deleted above, a heading made above, an
// indent, a line split, right-to-left text below a first item of digits, a new width, a theme, the
// text's scale) the view must draw them where a view made fresh over the same document draws them.
// The view is saved as a picture wide and narrow in each theme (test artefacts). A line that
// reads from the right has its marks on its right, in an indent on that side.
#include <gtkmm/settings.h>

#include <cstdint>
#include <map>
#include <optional>

#include "document/format_commands.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view::testing {
namespace {

// The view drawn onto an image of its size, clipped to `clip` when one is given (as a frame that
// redraws part of the window draws it).
Cairo::RefPtr<Cairo::ImageSurface> drawn(DocumentView& view,
                                         std::optional<Gdk::Rectangle> clip = std::nullopt) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, view.get_allocated_width(),
                                               view.get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    if (clip) {
        cr->rectangle(clip->get_x(), clip->get_y(), clip->get_width(), clip->get_height());
        cr->clip();
    }
    gtk_widget_draw(GTK_WIDGET(view.gobj()), cr->cobj());
    surface->flush();
    return surface;
}

// The first pixel where the two differ clearly, as "x,y"; empty when none does.
std::string firstDifference(const Cairo::RefPtr<Cairo::ImageSurface>& a,
                            const Cairo::RefPtr<Cairo::ImageSurface>& b) {
    if (a->get_width() != b->get_width() || a->get_height() != b->get_height()) {
        return "sizes " + std::to_string(a->get_width()) + "x" + std::to_string(a->get_height()) +
               " and " + std::to_string(b->get_width()) + "x" + std::to_string(b->get_height());
    }
    for (int y = 0; y < a->get_height(); ++y) {
        const auto* pa =
            reinterpret_cast<const std::uint32_t*>(a->get_data() + y * a->get_stride());
        const auto* pb =
            reinterpret_cast<const std::uint32_t*>(b->get_data() + y * b->get_stride());
        for (int x = 0; x < a->get_width(); ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = std::abs(static_cast<int>((pa[x] >> shift) & 0xFF) -
                                       static_cast<int>((pb[x] >> shift) & 0xFF));
                if (d > 2) {
                    return std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
    }
    return {};
}

// The columns [first, last] holding ink (a pixel clearly off the background) in a band of rows.
struct Ink {
    int first = 0;
    int last = 0;
};
std::optional<Ink> inkIn(const Cairo::RefPtr<Cairo::ImageSurface>& image, std::uint32_t background,
                         int x0, int x1, int y0, int y1) {
    std::optional<Ink> out;
    x0 = std::max(0, x0);
    x1 = std::min(image->get_width(), x1);
    for (int y = std::max(0, y0); y < std::min(image->get_height(), y1); ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(image->get_data() + y * image->get_stride());
        for (int x = x0; x < x1; ++x) {
            int d = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                d = std::max(d, std::abs(static_cast<int>((row[x] >> shift) & 0xFF) -
                                         static_cast<int>((background >> shift) & 0xFF)));
            }
            if (d > 40) {
                out = out ? Ink{std::min(out->first, x), std::max(out->last, x)} : Ink{x, x};
            }
        }
    }
    return out;
}

// The colour most pixels have: the view's background.
std::uint32_t backgroundOf(const Cairo::RefPtr<Cairo::ImageSurface>& image) {
    std::map<std::uint32_t, int> counts;
    for (int y = 0; y < image->get_height(); y += 3) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(image->get_data() + y * image->get_stride());
        for (int x = 0; x < image->get_width(); x += 3) {
            ++counts[row[x]];
        }
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

BlockPtr aligned(BlockPtr block, const char* align) {
    auto copy = std::make_shared<Block>(*block);
    copy->metadata["textAlign"] = align;
    return copy;
}

TEST_F(ViewFixture, ListMarkersStandWhereAFreshViewDrawsThemAfterEachChange) {
    // Digits alone have no direction: the first item takes the first strong line's below it.
    std::vector<BlockPtr> blocks{
        makeListItem(AttributedText::fromUtf8("2026"), false, 0, "year"),
        makeParagraph(AttributedText::fromUtf8("Intro"), "paragraph", "intro"),
        makeParagraph(AttributedText::fromUtf8("Second"), "paragraph", "second")};
    for (int i = 0; i < 3; ++i) {
        blocks.push_back(makeListItem(AttributedText::fromUtf8("bullet " + std::to_string(i)),
                                      false, 0, "b" + std::to_string(i)));
    }
    for (int i = 0; i < 3; ++i) {
        blocks.push_back(makeListItem(AttributedText::fromUtf8("numbered " + std::to_string(i)),
                                      true, 0, "n" + std::to_string(i)));
    }
    // Its first character's place follows the line's width.
    blocks.push_back(aligned(
        makeListItem(AttributedText::fromUtf8("a centred item"), false, 0, "centred"), "center"));
    blocks.push_back(makeParagraph(AttributedText::fromUtf8("a quoted line"), "blockquote"));
    blocks.push_back(makeParagraph(AttributedText::fromUtf8("The end")));
    open(Document(blocks));
    view->set_cursor_visible(false);
    // The text's scale is the screen's for every test after this one.
    struct KeepDpi {
        int dpi = Gtk::Settings::get_default()->property_gtk_xft_dpi();
        ~KeepDpi() { Gtk::Settings::get_default()->property_gtk_xft_dpi() = dpi; }
    } keepDpi;
    const auto shoot = [&](const std::string& name) {
        gtk_test::pump(50);
        design::gallery::saveArtifact(design::gallery::drawWindow(*window),
                                      "list-marker-places-" + name);
    };

    // Draws the view as it stands (its kept places used) and a fresh view of the same document
    // in a window of the same size and theme.
    const auto expectDrawnAsFresh = [&](const std::string& after) {
        gtk_test::pump(50);
        const auto kept = drawn(*view);
        Editor freshEditor{Document(editor->document())};
        DocumentView fresh(freshEditor);
        Gtk::Window freshWindow;
        freshWindow.set_default_size(window->get_allocated_width(), window->get_allocated_height());
        freshWindow.add(fresh);
        freshWindow.show_all();
        fresh.set_cursor_visible(false);
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                return fresh.get_allocated_width() == view->get_allocated_width() &&
                       fresh.get_allocated_height() == view->get_allocated_height();
            },
            5000));
        gtk_test::pump(50);
        const auto want = drawn(fresh);
        freshWindow.remove();
        EXPECT_EQ(firstDifference(kept, want), "") << "after " << after;
    };

    expectDrawnAsFresh("the first frames");
    caret("intro", 5);
    // Enough words to wrap the paragraph above the list: every mark below moves down a line.
    type(" with a long run of plain words that goes on past the end of the first line of text");
    expectDrawnAsFresh("text above the list wrapped it onto a second line");
    select({"intro", 5}, {"second", 6});
    key(GDK_KEY_BackSpace);
    ASSERT_FALSE(editor->document().indexOf("second"));
    expectDrawnAsFresh("a line above the list deleted");
    caret("intro", 0);
    ASSERT_TRUE(applyFormatCommand(*editor, FormatCommand::heading(2)));
    expectDrawnAsFresh("the line above the list made a heading");
    caret("b1", 0);
    key(GDK_KEY_Tab);
    ASSERT_EQ(editor->document().at(*editor->document().indexOf("b1"))->indent, 1);
    expectDrawnAsFresh("the second bullet indented");
    caret("n0", 4);
    key(GDK_KEY_Return);
    expectDrawnAsFresh("a numbered item split in two");
    // Only tags change: the centred line's text grows wider and its start moves left.
    select({"centred", 0}, {"centred", 14});
    key(GDK_KEY_b, GDK_CONTROL_MASK);
    ASSERT_FALSE(editor->document().at(*editor->document().indexOf("centred"))->text.spans.empty());
    caret("centred", 0);  // a selection would show only in this view
    expectDrawnAsFresh("the centred item made bold");
    // Right-to-left words in the heading: the item of digits above it now reads from the right.
    caret("intro", 0);
    for (const gunichar c : {0x05E9u, 0x05DCu, 0x05D5u, 0x05DDu, 0x20u}) {
        key(gdk_unicode_to_keyval(c));
    }
    expectDrawnAsFresh("right-to-left words typed below the item of digits");
    shoot("wide-light");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    expectDrawnAsFresh("the dark theme");
    shoot("wide-dark");
    window->resize(420, 800);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view->get_allocated_width() <= 420; }, 5000));
    expectDrawnAsFresh("a narrower window");
    shoot("narrow-dark");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softClassicLight, false);
    expectDrawnAsFresh("the classic theme");
    shoot("narrow-classic");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    expectDrawnAsFresh("the light theme again");
    shoot("narrow-light");
    Gtk::Settings::get_default()->property_gtk_xft_dpi() = 144 * 1024;
    expectDrawnAsFresh("the text scaled up");
    shoot("narrow-light-scaled");
}

TEST_F(ViewFixture, RightToLeftItemsAndQuotesHaveTheirMarksAndIndentOnTheirRight) {
    const std::string shalom = "\u05E9\u05DC\u05D5\u05DD";         // Hebrew
    const std::string marhaba = "\u0645\u0631\u062D\u0628\u0627";  // Arabic
    const auto item = [](const std::string& text, bool ordered, int indent, const char* id) {
        return makeListItem(AttributedText::fromUtf8(text), ordered, indent, id);
    };
    std::vector<BlockPtr> blocks{
        makeParagraph(AttributedText::fromUtf8("Intro"), "paragraph", "intro"),
        item("first thing", false, 0, "ltr"),
        item(shalom + " \u05E2\u05D5\u05DC\u05DD", false, 0, "rtl"),
        item("\u05E2\u05D5\u05D3 " + shalom, false, 1, "rtl-nested"),
        // The first strong character decides: Latin first reads from the left.
        item("abc " + shalom, false, 0, "mixed-ltr"), item(marhaba + " abc", false, 0, "arabic"),
        // No strong character: the item follows the line above, on the right.
        item("", false, 0, "empty"), item("2026", false, 0, "digits"),
        makeParagraph(AttributedText::fromUtf8("Numbers"), "paragraph", "numbers"),
        item("one", true, 0, "n1"), item("two", true, 0, "n2"),
        makeParagraph(AttributedText::fromUtf8("\u05DE\u05E1\u05E4\u05E8\u05D9\u05DD"), "paragraph",
                      "hebrew-numbers"),
        item("\u05D0\u05D7\u05D3", true, 0, "r1"),
        item("\u05E9\u05EA\u05D9\u05D9\u05DD", true, 0, "r2"), item(shalom, false, 1, "r2-nested"),
        item("\u05E9\u05DC\u05D5\u05E9", true, 0, "r3"),
        makeParagraph(AttributedText::fromUtf8("a quoted line"), "blockquote", "quote"),
        makeParagraph(AttributedText::fromUtf8(shalom + " \u05E6\u05D9\u05D8\u05D5\u05D8"),
                      "blockquote", "rtl-quote"),
        makeParagraph(AttributedText::fromUtf8("The end"), "paragraph", "end")};
    open(Document(blocks));
    view->set_cursor_visible(false);
    caret("end", 0);
    auto rightToLeft =
        std::set<std::string>{"rtl", "rtl-nested", "arabic",    "empty", "digits",
                              "r1",  "r2",         "r2-nested", "r3",    "rtl-quote"};

    struct Line {
        int top = 0;
        int bottom = 0;
        int textLeft = 0;  // the text's ink box, widget coordinates
        int textRight = 0;
        int start = 0;  // where the text starts: its right end when it reads from the right
    };
    const auto lineOf = [&](const std::string& id) {
        const int line = *view->binding().lineOf(id);
        auto buffer = view->get_buffer();
        auto it = buffer->get_iter_at_line(line);
        Gdk::Rectangle strong;
        Gdk::Rectangle weak;
        view->get_cursor_locations(it, strong, weak);
        int left = strong.get_x();
        int right = strong.get_x();
        for (; !it.ends_line(); it.forward_char()) {
            Gdk::Rectangle box;
            view->get_iter_location(it, box);
            left = std::min({left, box.get_x(), box.get_x() + box.get_width()});
            right = std::max({right, box.get_x(), box.get_x() + box.get_width()});
        }
        int y = 0;
        int height = 0;
        view->get_line_yrange(buffer->get_iter_at_line(line), y, height);
        Line out;
        int unused = 0;
        view->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, left, y, out.textLeft, out.top);
        view->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, right, y + height, out.textRight,
                                      out.bottom);
        view->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, strong.get_x(), 0, out.start,
                                      unused);
        return out;
    };
    // Every mark beside its text on the side the line starts, inside the view; none on the
    // other side.
    const auto expectMarksBeside = [&](const std::string& when) {
        SCOPED_TRACE(when);
        gtk_test::pump(50);
        const auto image = drawn(*view);
        const auto background = backgroundOf(image);
        const int width = image->get_width();
        std::map<std::string, Ink> marks;
        for (const auto& block : blocks) {
            if (block->kind != BlockKind::ListItem && block->blockType() != "blockquote") {
                continue;
            }
            const Line l = lineOf(block->id);
            const auto left = inkIn(image, background, 0, l.textLeft - 2, l.top, l.bottom);
            const auto right = inkIn(image, background, l.textRight + 3, width, l.top, l.bottom);
            if (rightToLeft.count(block->id)) {
                ASSERT_TRUE(right) << block->id << ": no mark right of its text";
                EXPECT_FALSE(left) << block->id << ": ink left of its text at " << left->first;
                EXPECT_GE(right->first, l.start + 6) << block->id;
                EXPECT_LT(right->last, width - 1) << block->id << ": outside the view";
                marks[block->id] = *right;
            } else {
                ASSERT_TRUE(left) << block->id << ": no mark left of its text";
                EXPECT_FALSE(right) << block->id << ": ink right of its text at " << right->first;
                EXPECT_GT(left->first, 0) << block->id << ": outside the view";
                marks[block->id] = *left;
            }
        }
        // The indent is on the side the item starts: a nested item starts further in.
        EXPECT_LT(lineOf("rtl-nested").start, lineOf("rtl").start - 10);
        for (const char* neutral : {"empty", "digits"}) {
            if (rightToLeft.count(neutral)) {
                EXPECT_EQ(lineOf(neutral).start, lineOf("rtl").start) << neutral;
            }
        }
        EXPECT_EQ(lineOf("r1").start, lineOf("rtl").start);
        // Numbered as before: "1." and "2." as wide as the left-to-right run's, and the nested
        // bullet between the second and third leaves the run whole (the third is no "1.").
        const auto wide = [&](const char* id) { return marks[id].last - marks[id].first; };
        EXPECT_NEAR(wide("r1"), wide("n1"), 1);
        EXPECT_NEAR(wide("r2"), wide("n2"), 1);
        const auto sameInk = [&](const char* a, const char* b) {
            const Line la = lineOf(a);
            const Line lb = lineOf(b);
            if (wide(a) != wide(b) || la.bottom - la.top != lb.bottom - lb.top) {
                return false;
            }
            for (int dy = 0; dy < la.bottom - la.top; ++dy) {
                for (int dx = 0; dx <= wide(a); ++dx) {
                    const auto at = [&](const Line& l, const Ink& ink) {
                        return reinterpret_cast<const std::uint32_t*>(
                            image->get_data() + (l.top + dy) * image->get_stride())[ink.first + dx];
                    };
                    if (at(la, marks[a]) != at(lb, marks[b])) {
                        return false;
                    }
                }
            }
            return true;
        };
        EXPECT_FALSE(sameInk("r3", "r1"));
        EXPECT_FALSE(sameInk("r3", "r2"));
        // A quote's bar is 3 wide.
        EXPECT_LE(wide("rtl-quote"), 3);
        EXPECT_LE(wide("quote"), 3);

        // A frame that redraws a strip at the right (the scroll indicator's, the badge's)
        // paints there what a whole redraw paints, whether the strip reaches a right-hand
        // marker or starts just past its ink.
        const Ink rtl = marks["rtl"];
        for (int x0 = rtl.first - 2; x0 <= rtl.last + 6; ++x0) {
            const auto strip = drawn(*view, Gdk::Rectangle(x0, 0, width - x0, image->get_height()));
            const auto a = inkIn(image, background, x0, width, 0, image->get_height());
            const auto b = inkIn(strip, background, x0, width, 0, image->get_height());
            ASSERT_EQ(a.has_value(), b.has_value()) << "strip from " << x0;
            if (a) {
                EXPECT_EQ(a->first, b->first) << "strip from " << x0;
                EXPECT_EQ(a->last, b->last) << "strip from " << x0;
            }
        }
    };
    const auto shoot = [&](const std::string& name) {
        gtk_test::pump(50);
        design::gallery::saveArtifact(design::gallery::drawWindow(*window),
                                      "list-marker-places-right-to-left-" + name);
    };

    expectMarksBeside("wide, light");
    shoot("wide-light");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    expectMarksBeside("wide, dark");
    shoot("wide-dark");
    window->resize(420, 800);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view->get_allocated_width() <= 420; }, 5000));
    expectMarksBeside("narrow, dark");
    shoot("narrow-dark");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    expectMarksBeside("narrow, light");
    shoot("narrow-light");
    // Typed into: a Latin letter makes the empty item read from the left, and the item of
    // digits below it follows.
    caret("empty", 0);
    type("x");
    caret("end", 0);
    rightToLeft.erase("empty");
    rightToLeft.erase("digits");
    expectMarksBeside("a Latin letter typed into the empty item");
}

}  // namespace
}  // namespace kestrova::thought_editor::view::testing
