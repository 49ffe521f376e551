// The marks beside list items and quotes keep their places between frames; after each change
// that moves a line's start (text above or in it, a line deleted above, a heading made above, an
// indent, a line split, right-to-left text below a first item of digits, a new width, a theme, the
// text's scale) the view must draw them where a view made fresh over the same document draws them.
// The view is saved as a picture wide and narrow in each theme (test artefacts).
#include <gtkmm/settings.h>

#include <cstdint>

#include "document/format_commands.h"
#include "view_fixture.h"

namespace kestrova::thought_editor::view::testing {
namespace {

Cairo::RefPtr<Cairo::ImageSurface> drawn(DocumentView& view) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, view.get_allocated_width(),
                                               view.get_allocated_height());
    auto cr = Cairo::Context::create(surface);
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

}  // namespace
}  // namespace kestrova::thought_editor::view::testing
