// The markdown field as a real text view: styling follows the caret, offsets past an emoji land
// right, a task marker toggles, and links open only when they should.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <gtkmm/clipboard.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>

#include "core/text/utf.h"
#include "design/widgets/theme_runtime.h"
#include "features/markdown_field/logic/link_chip_rules.h"
#include "features/markdown_field/widgets/markdown_text_field.h"
#include "support/gtk_pump.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::home {
namespace {

bool has(const std::vector<std::string>& tags, const std::string& name) {
    return std::find(tags.begin(), tags.end(), name) != tags.end();
}

void caretAt(MarkdownTextField& field, const std::string& text, std::size_t units) {
    const std::size_t bytes = text::utf16ToUtf8Offset(text, units);
    const auto chars = g_utf8_pointer_to_offset(text.data(), text.data() + bytes);
    field.get_buffer()->place_cursor(
        field.get_buffer()->get_iter_at_offset(static_cast<int>(chars)));
}

class MarkdownTextFieldUi : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!design::gallery::initGtk())
            GTEST_SKIP() << "no display";
    }
};

TEST_F(MarkdownTextFieldUi, StylingFollowsTheCaretAndLandsRightPastAnEmoji) {
    MarkdownTextField field;
    const std::string text = "a **bold** b 🙂 [[Trip plan]] end";
    field.setText(text);
    caretAt(field, text, 0);
    EXPECT_TRUE(has(field.tagsAt(5), "md-bold"));
    EXPECT_TRUE(has(field.tagsAt(2), "md-hidden"));  // away from the caret
    caretAt(field, text, 4);
    EXPECT_TRUE(has(field.tagsAt(2), "md-syntax"));  // revealed beside it
    // The wiki link after a surrogate pair: its letters are links at their UTF-16 offsets.
    const std::size_t trip = text::toUtf16(text.substr(0, text.find("Trip"))).size();
    caretAt(field, text, 0);
    EXPECT_TRUE(has(field.tagsAt(trip), "md-link"));
    EXPECT_FALSE(has(field.tagsAt(trip - 3), "md-link"));
}

TEST_F(MarkdownTextFieldUi, TaskMarkersToggleAndLinksOpenOnlyWhenSafe) {
    std::vector<std::string> opened;
    std::vector<std::string> asked;
    std::vector<std::string> messages;
    MarkdownTextFieldPorts ports;
    ports.openAddress = [&](const std::string& a) { opened.push_back(a); };
    ports.confirmOpen = [&](const std::string& a) {
        asked.push_back(a);
        return false;
    };
    ports.showMessage = [&](const std::string& m) { messages.push_back(m); };
    MarkdownTextField field(ports);

    field.setText("- [ ] milk");
    caretAt(field, "- [ ] milk", 10);
    EXPECT_TRUE(field.activateAt(0));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return field.text() == "- [x] milk"; }, 5000));
    EXPECT_EQ(field.text(), "- [x] milk");

    const std::string web = "see [site](https://example.org) and [f](file:///etc/passwd)";
    field.setText(web);
    caretAt(field, web, 0);
    EXPECT_TRUE(field.activateAt(5));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org"}));
    EXPECT_TRUE(has(field.tagsAt(6), "md-link"));     // the label shows as the link
    EXPECT_TRUE(has(field.tagsAt(12), "md-hidden"));  // its address does not
    EXPECT_TRUE(field.activateAt(7));
    EXPECT_EQ(opened.size(), 2u);
    const std::size_t file = web.find("[f]") + 1;
    EXPECT_TRUE(field.activateAt(file));
    EXPECT_EQ(asked, (std::vector<std::string>{"file:///etc/passwd"}));
    EXPECT_EQ(opened.size(), 2u);  // declined: not opened
}

}  // namespace
}  // namespace kestrova::home

namespace kestrova::home {
namespace {

TEST_F(MarkdownTextFieldUi, RolesTakeTheThemesColoursUntilAStylerIsGiven) {
    auto& runtime = design::ThemeRuntime::instance();
    runtime.apply(design::AppThemeMode::softWhite, false);
    MarkdownTextField field;
    field.setText("**b** [[Note]]");
    const auto colourOf = [&](const char* tag) {
        const auto rgba = field.get_buffer()
                              ->get_tag_table()
                              ->lookup(tag)
                              ->property_foreground_rgba()
                              .get_value();
        return (static_cast<design::Argb>(std::lround(rgba.get_alpha() * 255)) << 24) |
               (static_cast<design::Argb>(std::lround(rgba.get_red() * 255)) << 16) |
               (static_cast<design::Argb>(std::lround(rgba.get_green() * 255)) << 8) |
               static_cast<design::Argb>(std::lround(rgba.get_blue() * 255));
    };
    const auto& theme = runtime.drawn();
    const auto expected = design::MarkdownTextStyler::fromContext(theme.scheme, &theme.markdown);
    EXPECT_EQ(colourOf("md-bold"), expected.bold);
    EXPECT_EQ(colourOf("md-link"), expected.wikiLink);
    EXPECT_EQ(colourOf("md-syntax"), expected.syntaxMarker);

    // A styler of its own (a chat reply in the paragraph's colour) stays through theme changes.
    auto own = expected;
    own.bold = 0xFF112233;
    field.setStyler(own);
    EXPECT_EQ(colourOf("md-bold"), 0xFF112233u);
    runtime.apply(design::AppThemeMode::softWhite, false);
    EXPECT_EQ(colourOf("md-bold"), 0xFF112233u);
}

// The text of the tooltip GTK shows now, or "" when none is up.
std::string shownTooltip() {
    std::string text;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        GtkWidget* w = GTK_WIDGET(window->gobj());
        if (!window->get_mapped() ||
            g_strcmp0(gtk_widget_class_get_css_name(GTK_WIDGET_GET_CLASS(w)), "tooltip") != 0)
            continue;
        std::vector<GtkWidget*> todo{w};
        while (!todo.empty()) {
            GtkWidget* at = todo.back();
            todo.pop_back();
            if (GTK_IS_LABEL(at) && gtk_widget_get_visible(at))
                text += gtk_label_get_text(GTK_LABEL(at));
            if (GTK_IS_CONTAINER(at)) {
                GList* children = gtk_container_get_children(GTK_CONTAINER(at));
                for (GList* c = children; c != nullptr; c = c->next)
                    todo.push_back(GTK_WIDGET(c->data));
                g_list_free(children);
            }
        }
    }
    return text;
}

// Rests the real pointer on (x, y) of `widget`: two moves, as GTK starts a tooltip's timer on
// motion inside the widget.
void restPointer(Gtk::Widget& widget, std::pair<int, int> at) {
    gtk_test::pointerTo(GTK_WIDGET(widget.gobj()), at.first - 1, at.second);
    gtk_test::pointerTo(GTK_WIDGET(widget.gobj()), at.first, at.second);
}

// Where the character at UTF-16 offset `units` is drawn, in the field's own coordinates.
std::pair<int, int> pointOf(MarkdownTextField& field, const std::string& text, std::size_t units) {
    const std::size_t bytes = text::utf16ToUtf8Offset(text, units);
    const auto chars = g_utf8_pointer_to_offset(text.data(), text.data() + bytes);
    Gdk::Rectangle r;
    field.get_iter_location(field.get_buffer()->get_iter_at_offset(static_cast<int>(chars)), r);
    int x = 0;
    int y = 0;
    field.buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, r.get_x() + 2,
                                  r.get_y() + r.get_height() / 2, x, y);
    return {x, y};
}

// A chip under the real pointer tells its address; a long press on it shows the pill, opens
// nothing, and a click on the pill copies the address and says so.
TEST_F(MarkdownTextFieldUi, AChipTellsItsAddressAndALongPressOffersToCopyIt) {
    if (!gtk_test::hasXTest())
        GTEST_SKIP() << "no XTEST";
    std::vector<std::string> opened;
    std::vector<std::string> feedback;
    MarkdownTextFieldPorts ports;
    ports.openAddress = [&](const std::string& a) { opened.push_back(a); };
    setLinkCopyFeedback([&](Gtk::Widget&, const std::string& m) { feedback.push_back(m); });
    Gtk::Window window;
    window.set_default_size(520, 160);
    MarkdownTextField field(ports);
    window.add(field);
    window.show_all();
    const std::string address = "https://example.org/a/long/path/to/read";
    const std::string text = "go [site](" + address + ") or [blank]() end";
    field.setText(text);
    caretAt(field, text, text.size());
    gtk_test::waitLaidOut(GTK_WIDGET(field.gobj()));

    window.move(0, 0);
    window.present();
    const auto site = pointOf(field, text, 5);
    restPointer(field, site);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [] { return shownTooltip() == "https://example.org/a/long/path/to/read"; }, 5000))
        << shownTooltip();
    const std::size_t blank = text::toUtf16(text.substr(0, text.find("[blank]") + 1)).size();
    const auto empty = pointOf(field, text, blank + 1);
    restPointer(field, empty);
    EXPECT_TRUE(gtk_test::pumpUntil([] { return shownTooltip() == "Add a link"; }, 5000))
        << shownTooltip();

    restPointer(field, site);
    gtk_test::button(true);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return field.linkPreview() != nullptr; }, 5000));
    gtk_test::button(false);
    EXPECT_TRUE(opened.empty()) << "the long press opens nothing";
    EXPECT_FALSE(field.showLinkPreviewAt(4)) << "one preview at a time";
    auto* pill = const_cast<Gtk::Popover*>(field.linkPreview())->get_child();
    ASSERT_NE(pill, nullptr);
    std::string shown;
    GList* labels = nullptr;
    std::vector<GtkWidget*> todo{GTK_WIDGET(pill->gobj())};
    while (!todo.empty()) {
        GtkWidget* at = todo.back();
        todo.pop_back();
        if (GTK_IS_LABEL(at))
            shown = gtk_label_get_text(GTK_LABEL(at));
        if (GTK_IS_CONTAINER(at)) {
            labels = gtk_container_get_children(GTK_CONTAINER(at));
            for (GList* c = labels; c != nullptr; c = c->next)
                todo.push_back(GTK_WIDGET(c->data));
            g_list_free(labels);
        }
    }
    EXPECT_EQ(shown, address.substr(0, 30) + "...");
    ASSERT_TRUE(gtk_test::pointerOver(GTK_WIDGET(pill->gobj())));
    gtk_test::button(true);
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return field.linkPreview() == nullptr; }, 5000));
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), address);
    EXPECT_EQ(feedback, (std::vector<std::string>{kLinkCopied}));
    EXPECT_FALSE(field.showLinkPreviewAt(blank + 1)) << "a blank address has no preview";
    EXPECT_TRUE(opened.empty());

    // A real click on the chip opens its address (the press reveals the raw link under it).
    caretAt(field, text, text.size());
    restPointer(field, site);
    gtk_test::button(true);
    gtk_test::button(false);
    EXPECT_EQ(opened, (std::vector<std::string>{address}));
    setLinkCopyFeedback({});
}

// At the capture field's narrowest (162 px) an address can end where its line does; its copy
// button still shows whole inside the field, right behind the address wherever there is room.
TEST_F(MarkdownTextFieldUi, AnAddressCopyButtonStaysInsideANarrowField) {
    constexpr int kWidth = 162;
    constexpr int kGap = EmailCopyOverlay::kGap;
    // A button as small as the app's own.
    setEmailCopyButtonFactory(
        [](const std::string&) -> Gtk::Widget* { return Gtk::manage(new Gtk::DrawingArea()); });
    Gtk::Window window;
    window.set_default_size(kWidth, 200);
    MarkdownTextField field;
    field.showEmailCopyButtons();
    window.add(field);
    window.show_all();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return field.get_allocated_width() == kWidth; }, 5000))
        << field.get_allocated_width();
    auto buffer = field.get_buffer();
    const auto lastOf = [&](const std::string& text, const std::string& address) {
        return static_cast<int>(g_utf8_strlen(text.data(), text.find(address) + address.size())) -
               1;
    };
    const auto endX = [&](const std::string& text, const std::string& address) {
        Gdk::Rectangle r;
        field.get_iter_location(buffer->get_iter_at_offset(lastOf(text, address)), r);
        return r.get_x() + r.get_width();
    };
    // Shows `text` and waits for the overlay to place the buttons for its layout.
    const auto show = [&](const std::string& text, std::size_t count) {
        field.setText(text);
        return gtk_test::pumpUntil(
            [&] {
                const auto& placed = field.emailCopyButtons()->buttons();
                if (placed.size() != count)
                    return false;
                for (const auto& p : placed) {
                    Gdk::Rectangle r;
                    field.get_iter_location(buffer->get_iter_at_offset(lastOf(text, p.address)), r);
                    int x = 0;
                    int y = 0;
                    if (!p.widget->translate_coordinates(field, 0, 0, x, y) || x != p.x ||
                        p.y != r.get_y() + std::max(0, (r.get_height() - kGap) / 2))
                        return false;
                }
                return true;
            },
            5000);
    };
    struct Case {
        const char* what;
        std::string before;  // ahead of the filler word that moves the address along its line
        std::string after;
        std::vector<std::string> addresses;
        bool atEdge;  // the filler is grown until the address ends too near the edge for a gap
    };
    const std::vector<Case> cases = {
        {"at a soft wrap", "", " about the trip", {"ana@example.org"}, true},
        {"at a hard line end", "", "\nnext", {"ana@example.org"}, true},
        {"mid-line", "", " ok", {"bo@ex.io"}, false},
        {"two, the second at a soft wrap",
         "bo@ex.io and\n",
         " about",
         {"bo@ex.io", "ana@example.org"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& moved = c.addresses.back();
        std::string text;
        for (int n = 1; n < 40; ++n) {
            text = c.before + std::string(n, 'x') + " " + moved + c.after;
            ASSERT_TRUE(show(text, c.addresses.size())) << text;
            const int end = endX(text, moved);
            Gdk::Rectangle first;
            Gdk::Rectangle last;
            field.get_iter_location(buffer->get_iter_at_offset(static_cast<int>(
                                        g_utf8_strlen(text.data(), text.find(moved)))),
                                    first);
            field.get_iter_location(buffer->get_iter_at_offset(lastOf(text, moved)), last);
            const bool oneLine = first.get_y() == last.get_y();
            if (!c.atEdge || (oneLine && end > kWidth - kGap && end <= kWidth))
                break;
        }
        ASSERT_GT(endX(text, moved) + kGap, c.atEdge ? kWidth : 0) << text;
        if (c.atEdge && c.after.front() == ' ') {
            // The word after it has gone to the next line: a soft wrap.
            const auto next = buffer->get_iter_at_offset(lastOf(text, moved) + 2);
            ASSERT_TRUE(field.starts_display_line(next)) << text;
        }
        for (const auto& p : field.emailCopyButtons()->buttons()) {
            SCOPED_TRACE(p.address);
            int x = 0;
            int y = 0;
            ASSERT_TRUE(p.widget->translate_coordinates(field, 0, 0, x, y));
            EXPECT_GE(x, 0);
            EXPECT_LE(x + p.widget->get_allocated_width(), kWidth) << text;
            const int end = endX(text, p.address);
            if (end + kGap <= kWidth)
                EXPECT_EQ(p.x, end) << "right behind the address when it fits";
            else
                EXPECT_EQ(p.x, kWidth - kGap) << "at the line's end inside the field";
        }
    }
    setEmailCopyButtonFactory({});
}

// The caret steps over a wiki link's collapsed target, in the direction it moved.
TEST_F(MarkdownTextFieldUi, TheCaretNeverRestsInACollapsedTarget) {
    MarkdownTextField field;
    const std::string text = "[[Label|Target]] x";  // "|" at 7, target 8..14, "]]" at 14
    field.setText(text);
    const auto caret = [&] {
        auto buffer = field.get_buffer();
        return buffer->get_iter_at_mark(buffer->get_insert()).get_offset();
    };
    caretAt(field, text, 7);
    caretAt(field, text, 8);
    EXPECT_EQ(caret(), 14);
    caretAt(field, text, 13);
    EXPECT_EQ(caret(), 7);
    caretAt(field, text, 17);
    EXPECT_EQ(caret(), 17);
}

}  // namespace
}  // namespace kestrova::home
