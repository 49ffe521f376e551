// Keys and views that must not surprise while writing, through the real page under the virtual
// display: the find bar hands the keys back to the text and selects what Ctrl+F took, Ctrl+K
// links the selection, a pane's focus goes to the text and never the title, an undo of a change
// elsewhere goes there, a search jump brings its block into view, math is typeset, and style
// markers typed inside a line stay the characters typed.
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "design/widgets/tex_formula_view.h"
#include "document/conversions.h"
#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

class WritingKeys : public PageFixture {
  protected:
    void select(std::size_t block, std::size_t from, std::size_t to) {
        const auto& doc = page->state().document();
        auto r = std::make_shared<ChangeSelectionRequest>();
        r->selection = DocumentSelection{{doc.at(block)->id, from}, {doc.at(block)->id, to}};
        page->state().editor().execute(r);
        settle();
    }
    // Whether `y` .. `y + height` of the view shows inside the page's scroller.
    bool showsInScroller(double y, double height) {
        int x = 0;
        int top = 0;
        if (!view().translate_coordinates(page->scroller(), 0, static_cast<int>(y), x, top)) {
            return false;
        }
        return top >= 0 && top + height <= page->scroller().get_allocated_height();
    }
    bool caretShows() {
        const auto caret = view().caretRect();
        return caret && showsInScroller(caret->y, caret->height);
    }
    void openLong(ThoughtEditorPageOptions options = {}) {
        std::string body = "Long";
        for (int i = 1; i < 80; ++i) {
            body += "\n\nline " + std::to_string(i);
        }
        open(createNote(body + "\n\nlast zebra"), std::move(options));
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                auto adjustment = page->scroller().get_vadjustment();
                return adjustment->get_upper() > adjustment->get_page_size() * 3;
            },
            5000));
        view().grab_focus();
        page->scroller().get_vadjustment()->set_value(0);
        gtk_test::pump(20);
    }
};

TEST_F(WritingKeys, TheFindBarSelectsWhatCtrlFTookAndEscapeGivesTheKeysBackToTheText) {
    auto& p = open(createNote("Find\n\nalpha beta\n\nbeta gamma"));
    view().grab_focus();
    select(0, 0, 5);
    key(view(), GDK_KEY_f, GDK_CONTROL_MASK);
    ASSERT_TRUE(p.findBar().isOpen());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.findBar().field().is_focus(); }, 2000));
    EXPECT_EQ(p.findBar().field().get_text(), "alpha");
    int start = 0;
    int end = 0;
    ASSERT_TRUE(p.findBar().field().get_selection_bounds(start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 5));
    // Typing replaces the taken text instead of adding to it.
    key(p.findBar().field(), GDK_KEY_g);
    EXPECT_EQ(p.findBar().field().get_text(), "g");

    key(p.findBar().field(), GDK_KEY_Escape);
    EXPECT_FALSE(p.findBar().isOpen());
    EXPECT_TRUE(view().is_focus());
    const auto text = [&] {
        std::string all;
        for (const auto& block : p.state().document().blocks()) {
            all += block->text.toUtf8() + "\n";
        }
        return all;
    };
    const std::string before = text();
    key(view(), GDK_KEY_x);
    EXPECT_NE(text(), before) << "the key went nowhere";

    // The bar's close button hands the keys back too.
    key(view(), GDK_KEY_f, GDK_CONTROL_MASK);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.findBar().field().is_focus(); }, 2000));
    p.findBar().field().set_text("beta");
    settle();
    for (Gtk::Widget* child : p.findBar().get_children()) {
        auto* button = dynamic_cast<Gtk::Button*>(child);
        if (button != nullptr && button->get_tooltip_text() == "Close search") {
            button->grab_focus();
            button->clicked();
        }
    }
    settle();
    EXPECT_FALSE(p.findBar().isOpen());
    EXPECT_TRUE(view().is_focus());
}

TEST_F(WritingKeys, CtrlKLinksTheSelectedTextAndLeavesTheTitleAlone) {
    std::vector<std::string> answers = {" https://example.org/a ", "not an address"};
    int asked = 0;
    ThoughtEditorPageOptions options;
    options.askLink = [&](std::function<void(std::string)> answer) {
        answer(answers.at(static_cast<std::size_t>(asked++)));
    };
    auto& p = open(createNote("Links\n\nread the docs today"), std::move(options));
    view().grab_focus();
    select(0, 9, 13);
    ASSERT_TRUE(view().is_focus());
    ASSERT_TRUE(p.state().editor().selection() && !p.state().editor().selection()->isCollapsed());
    key(view(), GDK_KEY_k, GDK_CONTROL_MASK);
    ASSERT_EQ(asked, 1);
    const auto& text = p.state().document().at(0)->text;
    EXPECT_TRUE(text.hasAttributionAt(Attribution::link("https://example.org/a"), 10));
    EXPECT_FALSE(text.hasAttributionAt(Attribution::link("https://example.org/a"), 14));
    EXPECT_TRUE(view().is_focus());
    const auto selection = p.state().editor().selection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->base.offset, 9u);
    EXPECT_EQ(selection->extent.offset, 13u);

    // An answer that is no address links nothing.
    select(0, 0, 4);
    key(view(), GDK_KEY_k, GDK_CONTROL_MASK);
    ASSERT_EQ(asked, 2);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(p.state().document().at(0)->text.hasAttributionAt(
            Attribution::link("not an address"), i));
    }
    // In the title the key is not the editor's: it goes on to the window (the palette there).
    p.titleEntry().grab_focus();
    settle();
    key(p.titleEntry(), GDK_KEY_k, GDK_CONTROL_MASK);
    EXPECT_EQ(asked, 2);
}

TEST_F(WritingKeys, APaneFocusesTheTextNeverTheTitle) {
    const auto id = createNote("Kitchen plans\n\nfirst line");
    // Asked before the note is shown: the title does not take the keys meanwhile.
    page = std::make_unique<ThoughtEditorPage>(id, services(), ThoughtEditorPageOptions{});
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(640, 700);
    window->add(*page);
    window->show_all();
    page->titleEntry().grab_focus();
    EXPECT_TRUE(page->focusText());
    EXPECT_FALSE(page->titleEntry().is_focus());
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return page->documentView() && view().is_focus(); }, 3000));
    // Asked again once it shows (a search hit in the note already open): what waits for the
    // note to be shown, the jump to the match, runs again.
    int shown = 0;
    page->setOnShown([&] { ++shown; });
    page->titleEntry().grab_focus();
    EXPECT_TRUE(page->focusText());
    EXPECT_TRUE(view().is_focus());
    EXPECT_EQ(shown, 1);
    key(view(), GDK_KEY_z);
    EXPECT_EQ(page->titleEntry().get_text(), "Kitchen plans");
}

TEST_F(WritingKeys, AnUndoOfAChangeElsewhereGoesThereAndPutsTheCaretAtIt) {
    openLong();
    const auto last = page->state().document().size() - 1;
    select(last, 10, 10);
    key(view(), GDK_KEY_y);
    advance(450ms);
    ASSERT_EQ(page->state().document().at(last)->text.toUtf8(), "last zebray");
    // The caret back at the top, the change out of sight.
    select(0, 0, 0);
    page->scroller().get_vadjustment()->set_value(0);
    // The top shows with the caret in it before the undo, however slow the layout is.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            settle();
            return page->scroller().get_vadjustment()->get_value() == 0 && caretShows();
        },
        gtk_test::kSanitizerBuild ? 30000 : 5000));
    key(view(), GDK_KEY_z, GDK_CONTROL_MASK);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            settle();
            return page->state().document().at(last)->text.toUtf8() == "last zebra";
        },
        gtk_test::kSanitizerBuild ? 30000 : 5000));
    const auto selection = page->state().editor().selection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->extent.nodeId, page->state().document().at(last)->id);
    EXPECT_EQ(selection->extent.offset, 10u);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return caretShows(); },
                                    gtk_test::kSanitizerBuild ? 30000 : 3000));
    // The next key lands at the change.
    key(view(), GDK_KEY_s);
    EXPECT_EQ(page->state().document().at(last)->text.toUtf8(), "last zebras");
    advance(450ms);

    // An undo at the caret leaves the caret in its block.
    key(view(), GDK_KEY_BackSpace);
    advance(450ms);
    key(view(), GDK_KEY_z, GDK_CONTROL_MASK);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            settle();
            return page->state().document().at(last)->text.toUtf8() == "last zebras";
        },
        gtk_test::kSanitizerBuild ? 30000 : 5000));
    EXPECT_EQ(page->state().editor().selection()->extent.nodeId,
              page->state().document().at(last)->id);
}

// A note shorter than its pane stays where it is through an undo and a redo: the first line
// shows, nothing is scrolled away above it.
TEST_F(WritingKeys, AShortNoteStaysInPlaceThroughAnUndoAndARedo) {
    open(createNote("Walk note\n\nFirst line\n\npears\n\n- [ ] call the plumber\n- [ ] pears"));
    view().grab_focus();
    const auto last = page->state().document().size() - 1;
    const auto topShows = [&] {
        const auto rect = view().blockRectOf(page->state().document().at(0)->id);
        return rect && showsInScroller(rect->y, rect->height) &&
               page->scroller().get_vadjustment()->get_value() == 0;
    };
    ASSERT_TRUE(gtk_test::pumpUntil(topShows, 3000));
    select(last, 5, 5);
    key(view(), GDK_KEY_s);
    advance(450ms);
    for (const bool redo : {false, true}) {
        const std::string before = page->state().document().at(last)->text.toUtf8();
        key(view(), GDK_KEY_z, redo ? GDK_CONTROL_MASK | GDK_SHIFT_MASK : GDK_CONTROL_MASK);
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                settle();
                return page->state().document().at(last)->text.toUtf8() != before;
            },
            gtk_test::kSanitizerBuild ? 30000 : 5000))
            << (redo ? "redo" : "undo");
        gtk_test::pump(30);
        EXPECT_TRUE(topShows()) << (redo ? "after the redo" : "after the undo") << ": value "
                                << page->scroller().get_vadjustment()->get_value();
        screenshot(redo ? "short-note-after-redo" : "short-note-after-undo");
    }
}

// GTK's animated scroll to the caret can leave the offset past the end when the text turns out
// shorter while it runs (an undo that swaps in a short note): the page brings it back, so the
// text is not left scrolled up with no scroll bar to bring it down.
TEST_F(WritingKeys, AnOffsetLeftPastTheEndOfAShortNoteComesBack) {
    open(createNote("Walk note\n\nFirst line\n\npears"));
    auto adjustment = page->scroller().get_vadjustment();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return adjustment->get_page_size() > 100; }, 3000));
    const double shown = adjustment->get_page_size();
    ASSERT_LE(adjustment->get_upper(), shown) << "the note is meant to fit its pane";
    // What an animation's step does: a value for a longer text, then the text shrinks under it.
    adjustment->set_upper(shown + 400);
    adjustment->set_value(120);
    adjustment->set_upper(shown);
    gtk_test::pump(5);
    EXPECT_EQ(adjustment->get_value(), 0);
    const auto rect = view().blockRectOf(page->state().document().at(0)->id);
    ASSERT_TRUE(rect);
    EXPECT_TRUE(showsInScroller(rect->y, rect->height));
}

TEST_F(WritingKeys, ASearchJumpBringsItsBlockIntoView) {
    openLong();
    const auto& doc = page->state().document();
    const std::string lastId = doc.at(doc.size() - 1)->id;
    const auto blockShows = [&] {
        const auto rect = view().blockRectOf(lastId);
        return rect && showsInScroller(rect->y, rect->height);
    };
    ASSERT_FALSE(blockShows());
    page->spotlightBlock(doc.size() - 1);
    EXPECT_TRUE(gtk_test::pumpUntil(blockShows, 3000));
    screenshot("search-jump-in-view");
}

// A hit in the note already open: the pane brings the page forward (focusText), and what waits
// for the note to be shown, the jump to the match, runs again then.
TEST_F(WritingKeys, AJumpIntoTheNoteAlreadyOpenRunsWhenThePaneBringsItForward) {
    openLong();
    const auto& doc = page->state().document();
    const std::size_t last = doc.size() - 1;
    const std::string lastId = doc.at(last)->id;
    std::optional<std::size_t> pendingJump;
    page->setOnShown([&] {
        if (auto index = std::exchange(pendingJump, std::nullopt)) {
            page->spotlightBlock(*index);
        }
    });
    const auto blockShows = [&] {
        const auto rect = view().blockRectOf(lastId);
        return rect && showsInScroller(rect->y, rect->height);
    };
    ASSERT_FALSE(blockShows());
    pendingJump = last;
    ASSERT_TRUE(page->focusText());
    EXPECT_FALSE(pendingJump.has_value());
    EXPECT_TRUE(gtk_test::pumpUntil(blockShows, 3000));
    EXPECT_TRUE(view().is_focus());
}

void collect(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
    out.push_back(&widget);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            collect(*child, out);
        }
    }
}

TEST_F(WritingKeys, MathIsTypesetInlineAndInDisplayStyle) {
    open(createNote(
        "Math\n\nEuler $e^{i\\pi}+1=0$ and $\\frac{a}{b}$ then $$\\sum_{k=1}^{n} k$$ end"));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            std::vector<Gtk::Widget*> all;
            collect(view(), all);
            return std::count_if(all.begin(), all.end(), [](Gtk::Widget* w) {
                       return dynamic_cast<design::TexFormulaView*>(w) != nullptr &&
                              w->get_mapped();
                   }) == 3;
        },
        3000));
    std::vector<Gtk::Widget*> all;
    collect(view(), all);
    std::map<std::string, design::TexFormulaView*> formulas;
    for (Gtk::Widget* w : all) {
        if (auto* formula = dynamic_cast<design::TexFormulaView*>(w)) {
            formulas[formula->source()] = formula;
        }
        if (auto* label = dynamic_cast<Gtk::Label*>(w)) {
            EXPECT_EQ(label->get_text().raw().find("\\frac"), std::string::npos) << "raw TeX shown";
        }
    }
    ASSERT_EQ(formulas.size(), 3u);
    for (const char* source : {"e^{i\\pi}+1=0", "\\frac{a}{b}", "\\sum_{k=1}^{n} k"}) {
        ASSERT_TRUE(formulas.count(source)) << source;
        EXPECT_TRUE(formulas[source]->layout()) << source;
    }
    // Display style: larger, with its limits above and below the sum.
    EXPECT_GT(formulas["\\sum_{k=1}^{n} k"]->get_allocated_height(),
              formulas["e^{i\\pi}+1=0"]->get_allocated_height() + 12);
    screenshot("math-typeset");
}

// A formula wider than its column keeps to the column and scrolls sideways to its end, in a
// plain line and in an indented list item (it was laid out past the edge and cut there).
TEST_F(WritingKeys, AFormulaWiderThanItsColumnScrollsWithinIt) {
    std::string sum = "s";
    for (int k = 1; k <= 60; ++k) {
        sum += "+a_{" + std::to_string(k) + "}";
    }
    open(createNote("Wide\n\nSum $" + sum + "$ end\n\n- item\n  - deeper $" + sum + "$"));
    // Each wide formula's scroller (the formula sits in it through a viewport).
    const auto scrollers = [&] {
        std::vector<Gtk::Widget*> all;
        collect(view(), all);
        std::vector<Gtk::ScrolledWindow*> out;
        for (Gtk::Widget* w : all) {
            auto* formula = dynamic_cast<design::TexFormulaView*>(w);
            if (formula == nullptr || formula->source() != sum || !formula->get_mapped()) {
                continue;
            }
            Gtk::Widget* up = formula->get_parent() ? formula->get_parent()->get_parent() : nullptr;
            if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up)) {
                out.push_back(scroller);
            }
        }
        return out;
    };
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return scrollers().size() == 2; }, 3000));
    gtk_test::pump(100);
    const int rightEdge = view().get_allocated_width() - view().get_right_margin();
    for (Gtk::ScrolledWindow* scroller : scrollers()) {
        int x = 0;
        int y = 0;
        ASSERT_TRUE(scroller->translate_coordinates(view(), 0, 0, x, y));
        EXPECT_GT(x, 0);
        EXPECT_LE(x + scroller->get_allocated_width(), rightEdge)
            << "the formula keeps to the column";
        const auto h = scroller->get_hadjustment();
        EXPECT_GT(h->get_upper(), h->get_page_size() + 100) << "the rest is there to scroll to";
        h->set_value(h->get_upper() - h->get_page_size());
    }
    screenshot("math-wide-formula");
}

// Only a paragraph's start turns typed markers into a block; inline markers typed mid-line are
// text, and stay the same text once saved and opened again (the markdown form escapes them, so
// reading it back styles nothing).
TEST_F(WritingKeys, InlineMarkersTypedMidLineStayTheCharactersTyped) {
    const auto id = createNote("Markers\nplain");
    open(id);
    view().grab_focus();
    auto buffer = view().get_buffer();
    auto end = buffer->get_iter_at_line(0);
    end.forward_to_line_end();
    buffer->place_cursor(end);
    const std::string typed = " a **b** *c* _d_ ~~e~~ `f` g";
    for (const char c : typed) {
        key(view(), gdk_unicode_to_keyval(static_cast<guint32>(c)));
    }
    const std::string expected = "plain" + typed;
    auto literal = [&](const char* when) {
        const auto& doc = page->state().document();
        ASSERT_EQ(doc.size(), 1u) << when;
        EXPECT_EQ(doc.at(0)->blockType(), "paragraph") << when;
        EXPECT_EQ(doc.at(0)->text.toUtf8(), expected) << when;
        EXPECT_TRUE(doc.at(0)->text.spans.empty()) << when;
        EXPECT_EQ(std::string(buffer->get_text(true)), expected) << when;
    };
    literal("typed");
    advance(450ms);  // saved
    const Document fromMarkdown = markdownToDocument(row(id).body);
    ASSERT_EQ(fromMarkdown.size(), 1u) << row(id).body;
    EXPECT_EQ(fromMarkdown.at(0)->text.toUtf8(), expected) << row(id).body;
    EXPECT_TRUE(fromMarkdown.at(0)->text.spans.empty()) << row(id).body;

    close();
    open(id);
    buffer = view().get_buffer();
    literal("opened again");
}

}  // namespace
}  // namespace kestrova::thought_editor::view
