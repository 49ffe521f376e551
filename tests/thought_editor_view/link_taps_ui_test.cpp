// Links on the real page: a click opens a note in place, Control opens it in a new pane; a finger
// held on a link shows its address after 500 ms (not at 450), a held citation opens its source
// when lifted over it, and moving away or a mouse press holds nothing.
#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

class LinkTapsTest : public PageFixture {
  protected:
    ThoughtEditorPageOptions options() {
        ThoughtEditorPageOptions o;
        o.toast = [this](Gtk::Widget&, const std::string& message) { toasts.push_back(message); };
        o.onOpenThought = [this](std::int64_t id) { openedInPane.push_back(id); };
        return o;
    }
    // The middle of the character at `offset` of the buffer, in the view's coordinates.
    std::pair<double, double> pointAt(int offset) {
        Gdk::Rectangle r;
        view().get_iter_location(view().get_buffer()->get_iter_at_offset(offset), r);
        int wx = 0;
        int wy = 0;
        view().buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, r.get_x() + 2,
                                       r.get_y() + r.get_height() / 2, wx, wy);
        return {wx, wy};
    }
    void click(int offset, guint state) {
        Gdk::Rectangle r;
        view().get_iter_location(view().get_buffer()->get_iter_at_offset(offset), r);
        int wx = 0;
        int wy = 0;
        view().buffer_to_window_coords(Gtk::TEXT_WINDOW_TEXT, r.get_x() + 2,
                                       r.get_y() + r.get_height() / 2, wx, wy);
        GdkEvent* e = gdk_event_new(GDK_BUTTON_RELEASE);
        e->button.window =
            GDK_WINDOW(g_object_ref(view().get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
        e->button.button = 1;
        e->button.state = state;
        e->button.x = wx;
        e->button.y = wy;
        gtk_widget_event(GTK_WIDGET(view().gobj()), e);
        gdk_event_free(e);
        settle();
    }
    std::vector<std::string> toasts;
    std::vector<std::int64_t> openedInPane;
};

TEST_F(LinkTapsTest, AClickOpensInPlaceAndControlAsksForANewPane) {
    const auto other = createNote("Other\nbody");
    const auto id =
        createNote("Links\nsee [other](kestrova://thought/" + std::to_string(other) + ") here");
    auto& p = open(id, options());
    ASSERT_EQ(p.state().document().at(0)->text.toUtf8(), "see other here");
    click(5, GDK_CONTROL_MASK);
    EXPECT_EQ(openedInPane, std::vector<std::int64_t>{other});
    EXPECT_EQ(p.state().activeThoughtId(), id);  // this page stays where it is
    click(5, 0);
    EXPECT_EQ(p.state().activeThoughtId(), other);
    EXPECT_EQ(p.navigation().backStack(), std::vector<std::int64_t>{id});
}

TEST_F(LinkTapsTest, AHeldLinkShowsItsAddressAndAHeldCitationOpensItsSource) {
    const auto id =
        createNote("Held\nweb [site](https://example.org/a) and [3](kestro-citation:3) end");
    auto& p = open(id, options());
    ASSERT_EQ(p.state().document().at(0)->text.toUtf8(), "web site and 3 end");
    const auto [wx, wy] = pointAt(5);
    p.linkPointerPressed(wx, wy, /*isMouse=*/false);
    // Well short of the hold's 450 ms: a loaded loop can overrun its wait by tens of ms.
    gtk_test::pump(300);
    EXPECT_FALSE(p.linkTooltipText());  // not yet at 450 ms
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.linkTooltipText().has_value(); }, 5000));
    EXPECT_EQ(p.linkTooltipText(), "https://example.org/a");
    screenshot("link-hold-tooltip");
    p.linkPointerReleased(wx, wy);  // a plain link: the tooltip waits for its timer
    EXPECT_TRUE(p.linkTooltipText());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !p.linkTooltipText(); }, 3000));
    EXPECT_TRUE(toasts.empty());

    const auto [cx, cy] = pointAt(13);
    p.linkPointerPressed(cx, cy, false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.linkTooltipText().has_value(); }, 1000));
    EXPECT_EQ(p.linkTooltipText(), "Source [3]");
    p.linkPointerReleased(cx, cy);
    settle();
    EXPECT_FALSE(p.linkTooltipText());
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "No source found for [3]");
}

TEST_F(LinkTapsTest, MovingAwayOrAMouseHoldsNothing) {
    const auto id = createNote("Held\nweb [site](https://example.org/a) end");
    auto& p = open(id, options());
    const auto [wx, wy] = pointAt(5);
    p.linkPointerPressed(wx, wy, false);
    p.linkPointerMoved(wx + 13, wy);
    gtk_test::pump(650);
    EXPECT_FALSE(p.linkTooltipText());
    p.linkPointerPressed(wx, wy, /*isMouse=*/true);
    gtk_test::pump(650);
    EXPECT_FALSE(p.linkTooltipText());
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

TEST_F(LinkTapsTest, AnEmbeddedEditorOpensItsNoteFullScreen) {
    const auto id = createNote("Pane\nbody");
    std::vector<std::int64_t> full;
    auto o = options();
    o.embedded = true;
    o.openFullScreen = [&](std::int64_t note) { full.push_back(note); };
    auto& p = open(id, std::move(o));
    ASSERT_TRUE(p.fullScreenButton().get_visible());
    EXPECT_EQ(p.fullScreenButton().get_tooltip_text(), "Full screen");
    p.fullScreenButton().tap();
    EXPECT_EQ(full, std::vector<std::int64_t>{id});
    close();
    auto& routed = open(id, options());  // the routed editor has no such button
    EXPECT_FALSE(routed.fullScreenButton().get_visible());
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

TEST_F(LinkTapsTest, TheLockHidingASensitiveNoteShowsNoteNotFoundUntilItOpens) {
    const auto id = createNote("Secret\nbody");
    wait(thoughts->setThoughtSensitive(id, true));
    bool hidden = false;
    std::function<void()> changed;
    auto o = options();
    o.vaultHidden = [&] { return hidden; };
    o.watchVault = [&](std::function<void()> callback) -> std::shared_ptr<void> {
        changed = std::move(callback);
        return std::make_shared<int>(0);
    };
    auto& p = open(id, std::move(o));
    EXPECT_EQ(p.statusText(), "");
    ASSERT_TRUE(changed);
    hidden = true;
    changed();
    EXPECT_EQ(p.statusText(), "Note not found");
    EXPECT_EQ(p.statusTitle(), "Not Found");
    EXPECT_FALSE(p.breadcrumb().is_visible()) << "the hidden note's folder stays shown";
    hidden = false;
    changed();
    EXPECT_EQ(p.statusText(), "");
    EXPECT_TRUE(p.documentView()->is_visible());
    EXPECT_EQ(p.statusTitle(), "");
}

}  // namespace
}  // namespace kestrova::thought_editor::view

namespace kestrova::thought_editor::view {
namespace {

// A citation of an insight is named by its source's title, under the pointer and when held; a
// note that is no insight (or a number no source holds) names it "Source [n]".
TEST_F(LinkTapsTest, ACitationIsNamedByItsSourcesTitle) {
    const auto source = createNote("  \nField study notes\nmore");
    const auto insight =
        createNote("Insight\nsee [3](kestro-citation:3) and [4](kestro-citation:4)");
    wait(db->customUpdate("UPDATE thoughts SET is_insight = 1 WHERE id = ?", {insight},
                          {{"thoughts"}}));
    auto o = options();
    o.insightSources.citedSource = [source](std::int64_t,
                                            int n) -> Task<std::optional<std::int64_t>> {
        co_return n == 3 ? std::optional<std::int64_t>(source) : std::nullopt;
    };
    auto& p = open(insight, std::move(o));
    ASSERT_EQ(p.state().document().at(0)->text.toUtf8(), "see 3 and 4");
    const auto [hx, hy] = pointAt(4);
    const auto hoverLabel = [&, x = hx, y = hy] {
        return view().linkTooltipTextAt(static_cast<int>(x), static_cast<int>(y));
    };
    EXPECT_EQ(hoverLabel(), "Source [3]");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return hoverLabel() == "Field study notes"; }, 3000));
    // The whole of a one-character link is the link, its right half too.
    Gdk::Rectangle three;
    view().get_iter_location(view().get_buffer()->get_iter_at_offset(4), three);
    int rx = 0;
    int ry = 0;
    view().buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, three.get_x() + three.get_width() - 2,
                                   three.get_y() + three.get_height() / 2, rx, ry);
    EXPECT_EQ(view().linkTooltipTextAt(rx, ry), "Field study notes");
    const auto [ux, uy] = pointAt(10);
    EXPECT_EQ(view().linkTooltipTextAt(static_cast<int>(ux), static_cast<int>(uy)), "Source [4]");
    settle();
    EXPECT_EQ(view().linkTooltipTextAt(static_cast<int>(ux), static_cast<int>(uy)), "Source [4]");

    // Held, the known title shows at once; lifting over the citation opens its source.
    p.linkPointerPressed(hx, hy, /*isMouse=*/false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.linkTooltipText().has_value(); }, 5000));
    EXPECT_EQ(p.linkTooltipText(), "Field study notes");
    p.linkPointerReleased(hx, hy);
    settle();
    EXPECT_EQ(p.state().activeThoughtId(), source);

    close();
    const auto plain = createNote("Plain\n[3](kestro-citation:3)");
    open(plain, options());
    const auto [px, py] = pointAt(0);
    EXPECT_EQ(view().linkTooltipTextAt(static_cast<int>(px), static_cast<int>(py)), "Source [3]");
}

}  // namespace
}  // namespace kestrova::thought_editor::view
