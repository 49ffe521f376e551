// The editor's tab strips and pane chrome as real widgets: tab widths and how tabs ease to a new
// one, drops at a place in the strip, the pane's drop zones, the "Tab options" menu with the
// recently closed notes, the wheel over an overflowing strip, the tabs' tooltips under the real
// pointer, and the start pane.
#include <gtest/gtest.h>

#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/overlay.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "design/chrome/pointer_modality.h"
#include "design/motion/motion_clock.h"
#include "features/festive/festive_providers.h"
#include "features/festive/widgets/festive_spots.h"
#include "features/home_screen/widgets/editor_drop_highlight.h"
#include "features/home_screen/widgets/editor_pane.h"
#include "features/home_screen/widgets/editor_tab_strip.h"
#include "features/home_screen/widgets/thought_glyph_icon.h"
#include "features/thought_editor/view/ui/hosted_editor.h"
#include "home_ui_support.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"
#include "support/widget_lookup.h"

namespace kestrova::home {
namespace {

namespace fs = std::filesystem;
using testing::dataHome;
using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;
using testing::screenshot;

class EditorChromeUi : public HomeUiTest {
  protected:
    EditorChromeUi() : HomeUiTest(false) {}
    std::vector<std::int64_t> noteIds(HomeScreen& screen, std::size_t count) {
        std::vector<std::int64_t> out;
        for (const auto& e : screen.list().data()->model.entries) {
            if (e.kind == NoteListEntryKind::thought && out.size() < count)
                out.push_back(e.thought->id);
        }
        return out;
    }
    std::vector<std::int64_t> tabNotes(EditorWorkspaceView& area, std::size_t pane = 0) {
        std::vector<std::int64_t> out;
        for (const auto& tab : area.workspace().state().panes().at(pane).tabs)
            out.push_back(tab.thoughtId);
        return out;
    }
    static std::string textOf(Gtk::Widget& widget) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget))
            return label->get_text();
        std::string out;
        if (auto* c = dynamic_cast<Gtk::Container*>(&widget)) {
            for (auto* child : c->get_children())
                out += textOf(*child);
        }
        return out;
    }
    // The text of the tooltip GTK shows now, if it shows one.
    static std::optional<std::string> shownTooltip() {
        std::optional<std::string> out;
        GList* windows = gtk_window_list_toplevels();
        for (GList* l = windows; l != nullptr; l = l->next) {
            auto* window = GTK_WIDGET(l->data);
            if (std::string(G_OBJECT_TYPE_NAME(window)) == "GtkTooltipWindow" &&
                gtk_widget_get_visible(window))
                out = textOf(*Glib::wrap(window));
        }
        g_list_free(windows);
        return out;
    }
};

TEST_F(EditorChromeUi, TabsDropAtTheirPlaceAndPanesShowWhereATabWouldGo) {
    HomeRig rig(freshFile("chrome-strip"), 1920, 900, true);
    HomeScreen& screen = rig.screen();
    EditorWorkspaceView& area = screen.workspace();
    const auto ids = noteIds(screen, 5);
    ASSERT_EQ(ids.size(), 5u);
    for (int i = 0; i < 3; ++i)
        area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(ids[i]); });
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            auto* s = area.stripOf(area.workspace().state().panes().at(0).id);
            return s && s->tabWidth() == 220;
        },
        5000));
    const std::int64_t pane = area.workspace().state().panes().at(0).id;
    EditorTabStrip* strip = area.stripOf(pane);
    ASSERT_NE(strip, nullptr);
    EXPECT_DOUBLE_EQ(strip->tabWidth(), 220);  // three tabs fit at full width

    // The middle tab over its own place lands nowhere; dropped at the front it moves there.
    const std::int64_t middleTab = area.workspace().state().panes()[0].tabs[1].id;
    EXPECT_FALSE(strip->indexAt(300, pane, middleTab).has_value());
    area.dropTabOnStrip(pane, pane, middleTab, 300);
    gtk_test::pump(100);
    EXPECT_EQ(tabNotes(area), (std::vector<std::int64_t>{ids[0], ids[1], ids[2]}));
    area.dropTabOnStrip(pane, pane, middleTab, 10);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            return tabNotes(area) == std::vector<std::int64_t>{ids[1], ids[0], ids[2]};
        },
        5000));
    EXPECT_EQ(tabNotes(area), (std::vector<std::int64_t>{ids[1], ids[0], ids[2]}));

    // A note from the list dropped between the first two tabs opens there, active.
    area.dropNoteOnStrip(pane, ids[3], 230);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            return tabNotes(area) == std::vector<std::int64_t>{ids[1], ids[3], ids[0], ids[2]};
        },
        5000));
    EXPECT_EQ(tabNotes(area), (std::vector<std::int64_t>{ids[1], ids[3], ids[0], ids[2]}));
    const auto& p0 = area.workspace().state().panes()[0];
    EXPECT_EQ(p0.activeTab()->thoughtId, ids[3]);

    // A tab of this pane: its middle lands nowhere, its outer 30 % split a pane off.
    const std::int64_t tab = p0.tabs[0].id;
    EXPECT_FALSE(area.tabZone(pane, pane, tab, 0.5).has_value());
    EXPECT_EQ(area.tabZone(pane, pane, tab, 0.1), EditorPaneDropZone::before);
    EXPECT_EQ(area.tabZone(pane, pane, tab, 0.9), EditorPaneDropZone::after);
    area.dropTab(pane, tab, pane, 0.5);
    gtk_test::pump(100);
    EXPECT_EQ(area.paneCount(), 1);
    area.dropTab(pane, tab, pane, 0.9);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == 2; }, 5000));
    ASSERT_EQ(area.paneCount(), 2);
    EXPECT_EQ(tabNotes(area, 1), (std::vector<std::int64_t>{ids[1]}));
    // A tab of another pane over this pane's middle goes in whole.
    const std::int64_t other = area.workspace().state().panes()[1].id;
    const std::int64_t moved = area.workspace().state().panes()[1].tabs[0].id;
    EXPECT_EQ(area.tabZone(pane, other, moved, 0.5), EditorPaneDropZone::center);
}

TEST_F(EditorChromeUi, TheTabMenuReopensRecentlyClosedNotes) {
    HomeRig rig(freshFile("chrome-menu"), 1600, 900, true);
    HomeScreen& screen = rig.screen();
    EditorWorkspaceView& area = screen.workspace();
    const auto ids = noteIds(screen, 3);
    for (const auto id : ids)
        area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(id); });
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            auto* s = area.stripOf(area.workspace().state().panes().at(0).id);
            return s && s->optionsButton().get_mapped();
        },
        5000));
    const std::int64_t pane = area.workspace().state().panes().at(0).id;
    EditorTabStrip* strip = area.stripOf(pane);
    ASSERT_NE(strip, nullptr);

    // The "Tab options" button shows as selected while its menu is open.
    strip->optionsButton().clicked();
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return strip->menu() && strip->menu()->get_visible(); }, 5000));
    ASSERT_NE(strip->menu(), nullptr);
    EXPECT_TRUE(strip->menu()->get_visible());
    EXPECT_TRUE(strip->optionsButton().get_style_context()->has_class("menu-open"));
    strip->menu()->popdown();
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return !strip->optionsButton().get_style_context()->has_class("menu-open"); }, 5000));
    EXPECT_FALSE(strip->optionsButton().get_style_context()->has_class("menu-open"));

    auto items = strip->buildMenu().get_children();
    ASSERT_EQ(items.size(), 3u);  // nothing closed yet: no "Recently closed"
    EXPECT_EQ(textOf(*items[1]), "Reopen closed tabCtrl+Shift+T");
    EXPECT_FALSE(items[1]->get_sensitive());

    const auto& tabs = area.workspace().state().panes()[0].tabs;
    area.workspace().closeTab(pane, tabs[0].id);
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return !area.workspace().recentlyClosed().empty(); }, 5000));
    items = area.stripOf(pane)->buildMenu().get_children();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_TRUE(items[1]->get_sensitive());
    EXPECT_EQ(textOf(*items[4]), "Recently closed");
    ASSERT_EQ(items[5]->get_name(), "recently-closed-entry");
    dynamic_cast<Gtk::MenuItem*>(items[5])->activate();
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return area.workspace().state().openThoughtIds().count(ids[0]) > 0; }, 5000));
    EXPECT_TRUE(area.workspace().state().openThoughtIds().count(ids[0]));
    EXPECT_TRUE(area.workspace().recentlyClosed().empty());
}

TEST_F(EditorChromeUi, AnOverflowingStripScrollsWithTheWheelAndRevealsTheActiveTab) {
    HomeRig rig(freshFile("chrome-wheel"), 1300, 800, true);
    HomeScreen& screen = rig.screen();
    EditorWorkspaceView& area = screen.workspace();
    const auto ids = noteIds(screen, 12);
    for (const auto id : ids)
        area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(id); });
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            auto* s = area.stripOf(area.workspace().state().panes().at(0).id);
            return s && s->scroller().get_hadjustment()->get_value() > 0;
        },
        5000));
    const std::int64_t pane = area.workspace().state().panes().at(0).id;
    EditorTabStrip* strip = area.stripOf(pane);
    ASSERT_NE(strip, nullptr);
    EXPECT_DOUBLE_EQ(strip->tabWidth(), kMinTabWidth);
    auto adj = strip->scroller().get_hadjustment();
    ASSERT_GT(adj->get_upper() - adj->get_page_size(), 0);
    // The last tab opened is active and was scrolled into view.
    EXPECT_GT(adj->get_value(), 0);

    adj->set_value(0);
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window =
        GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(strip->scroller().gobj()))));
    event->scroll.direction = GDK_SCROLL_DOWN;
    event->scroll.device =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gtk_widget_event(GTK_WIDGET(strip->scroller().gobj()), event);
    gdk_event_free(event);
    EXPECT_GT(adj->get_value(), 0);

    screenshot(rig.window(), "home-editor-tab-strip");
}

TEST_F(EditorChromeUi, TheStartPaneOffersActionsAndTheTipOfTheDay) {
    HomeRig rig(freshFile("chrome-start"), 1400, 800, false);
    Gtk::Widget& start = rig.screen().editorPane();
    const std::string text = textOf(start);
    EXPECT_NE(text.find("Nothing open"), std::string::npos);
    EXPECT_NE(text.find("Pick a note from the sidebar, or start here."), std::string::npos);
    EXPECT_NE(text.find("New note"), std::string::npos);
    EXPECT_NE(text.find("Search notes"), std::string::npos);
    EXPECT_NE(text.find(tipOfTheDay(startPaneTips(), dayOfYear())->text), std::string::npos);
    screenshot(rig.window(), "home-editor-start-pane");
}

}  // namespace
}  // namespace kestrova::home

namespace kestrova::home {
namespace {

TEST_F(EditorChromeUi, TabsShowTheNotesGlyphAndSensitiveDotAndADraggedTabCarriesItsFace) {
    HomeRig rig(freshFile("chrome-faces"), 1400, 800, true);
    HomeScreen& screen = rig.screen();
    EditorWorkspaceView& area = screen.workspace();
    const auto ids = noteIds(screen, 2);
    ASSERT_EQ(ids.size(), 2u);
    auto repo = rig.container().read(notes::thoughtsRepositoryProvider);
    // Open, so the sensitive note keeps its tab (a locked vault closes it).
    runUntilComplete(rig.container().notifier(sensitive::sensitiveVaultProvider)->unlock());
    runUntilComplete(repo->setThoughtSensitive(ids[1], true));
    for (const auto id : ids)
        area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(id); });
    const std::int64_t pane = area.workspace().state().panes().at(0).id;
    const auto tabOf = [&](std::size_t i) { return area.workspace().state().panes()[0].tabs[i]; };
    // The labels arrive from the database: every tab gets its glyph, the sensitive one its dot.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            auto* strip = area.stripOf(pane);
            auto* tab = strip ? strip->tabWidget(tabOf(1).id) : nullptr;
            return tab && gtk_test::findNamed(*tab, "editor-tab-sensitive-dot");
        },
        5000));
    EditorTabStrip* strip = area.stripOf(pane);
    // The strip is where the festive bat may hang.
    const auto perches = festive::mappedBatPerches();
    EXPECT_TRUE(std::any_of(perches.begin(), perches.end(), [&](const festive::BatPerch& p) {
        return p.widget == strip && p.kind == festive::BatPerchKind::hangBelow;
    }));
    for (std::size_t i = 0; i < 2; ++i) {
        auto* glyph = dynamic_cast<ThoughtGlyphIcon*>(
            gtk_test::findNamed(*strip->tabWidget(tabOf(i).id), "editor-tab-glyph"));
        ASSERT_NE(glyph, nullptr);
        EXPECT_TRUE(glyph->traits().has_value());
    }
    EXPECT_EQ(gtk_test::findNamed(*strip->tabWidget(tabOf(0).id), "editor-tab-sensitive-dot"),
              nullptr);
    screenshot(rig.window(), "home-editor-tab-faces");

    // A festive event reaches the tabs' glyphs (a note whose title names it shows its mark).
    const auto tabGlyph = [&](std::size_t i) {
        EditorTabStrip* s = area.stripOf(pane);
        return dynamic_cast<ThoughtGlyphIcon*>(
            gtk_test::findNamed(*s->tabWidget(tabOf(i).id), "editor-tab-glyph"));
    };
    EXPECT_FALSE(tabGlyph(0)->festiveEvent().has_value());
    rig.container()
        .notifier(festive::festiveProvider)
        ->set({true, std::string(festive::kHalloween), festive::FestivePhase::peak});
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return tabGlyph(0) && tabGlyph(0)->festiveEvent() == std::string("halloween"); },
        5000));
    rig.container().notifier(festive::festiveProvider)->set({});
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return !tabGlyph(0)->festiveEvent().has_value(); }, 5000));
    strip = area.stripOf(pane);
    // The rebuilt tabs are laid out before their face is drawn.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return strip->tabWidget(tabOf(0).id)->get_allocated_width() > 1; }, 5000));
    gtk_test::pump(50);

    // The face the pointer carries: the tab with a shadow margin, hot spot at the grab point.
    Gtk::Widget* tab = strip->tabWidget(tabOf(0).id);
    auto face = strip->dragFace(tabOf(0).id, 30, 12);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->get_width(), tab->get_allocated_width() + 12);
    EXPECT_EQ(face->get_height(), tab->get_allocated_height() + 12);
    double dx = 0;
    double dy = 0;
    cairo_surface_get_device_offset(face->cobj(), &dx, &dy);
    EXPECT_DOUBLE_EQ(dx, -36);
    EXPECT_DOUBLE_EQ(dy, -18);
    // The face is drawn, not blank: its middle row has opaque pixels.
    const unsigned char* data = face->get_data();
    const int stride = face->get_stride();
    int opaque = 0;
    for (int x = 0; x < face->get_width(); ++x) {
        if (data[(face->get_height() / 2) * stride + x * 4 + 3] == 255)
            ++opaque;
    }
    EXPECT_GT(opaque, face->get_width() / 2);
    auto shot = Glib::wrap(
        gdk_pixbuf_get_from_surface(face->cobj(), 0, 0, face->get_width(), face->get_height()));
    design::gallery::saveArtifact(shot, "home-editor-dragged-tab-face");
}

}  // namespace
}  // namespace kestrova::home

namespace kestrova::home {
namespace {

// An editor that can open another note in place, as the note editor does with a link.
class NavigatingEditor : public Gtk::Label, public HostedEditor {
  public:
    explicit NavigatingEditor(std::int64_t id, int* made) : Gtk::Label(std::to_string(id)) {
        ++*made;
    }
    void setNavigationListener(std::function<void(std::int64_t)> listener) override {
        listener_ = std::move(listener);
    }
    void navigate(std::int64_t id) {
        set_text(std::to_string(id));
        listener_(id);
    }

  private:
    std::function<void(std::int64_t)> listener_;
};

TEST_F(EditorChromeUi, ATabFollowsItsEditorToANoteOpenedInPlace) {
    int made = 0;
    NavigatingEditor* last = nullptr;
    HomeRig rig(freshFile("chrome-follow"), 1400, 800, true,
                [&](std::int64_t id) -> std::unique_ptr<Gtk::Widget> {
                    auto editor = std::make_unique<NavigatingEditor>(id, &made);
                    last = editor.get();
                    return editor;
                });
    HomeScreen& screen = rig.screen();
    EditorWorkspaceView& area = screen.workspace();
    const auto ids = noteIds(screen, 3);
    ASSERT_EQ(ids.size(), 3u);
    area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(ids[0]); });
    area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(ids[1]); });
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return last && last->get_text() == std::to_string(ids[1]); }, 5000));
    ASSERT_NE(last, nullptr);
    const int before = made;
    NavigatingEditor* editor = last;
    editor->navigate(ids[2]);  // a new note: the active tab shows it, with the same editor
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            return tabNotes(area) == std::vector<std::int64_t>{ids[0], ids[2]};
        },
        5000));
    EXPECT_EQ(tabNotes(area), (std::vector<std::int64_t>{ids[0], ids[2]}));
    EXPECT_EQ(made, before);
    editor->navigate(ids[0]);  // a note with a tab in this pane: that tab is selected
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return area.workspace().state().panes()[0].activeTab()->thoughtId == ids[0]; },
        5000));
    EXPECT_EQ(tabNotes(area), (std::vector<std::int64_t>{ids[0], ids[2]}));
    EXPECT_EQ(area.workspace().state().panes()[0].activeTab()->thoughtId, ids[0]);
    EXPECT_EQ(made, before);
}

}  // namespace
}  // namespace kestrova::home

namespace kestrova::home {
namespace {

TEST_F(EditorChromeUi, TheDropHighlightFadesInAndSlidesBetweenZones) {
    Gtk::Window window;
    window.set_default_size(600, 400);
    EditorDropHighlight highlight;
    window.add(highlight);
    window.show_all();
    gtk_test::pump(200);
    const auto settled = [&](double opacity) {
        return gtk_test::pumpUntil(
            [&] { return std::abs(highlight.shownOpacity() - opacity) < 0.001; }, 1000);
    };

    // Under reduced motion (the tests' default) the highlight is there at once.
    highlight.setZone(EditorPaneDropZone::before);
    EXPECT_DOUBLE_EQ(highlight.shownOpacity(), 1.0);
    highlight.setZone(std::nullopt);
    EXPECT_DOUBLE_EQ(highlight.shownOpacity(), 0.0);

    auto settings = Gtk::Settings::get_default();
    settings->property_gtk_enable_animations() = true;
    highlight.setZone(EditorPaneDropZone::center);
    EXPECT_LT(highlight.shownOpacity(), 1.0);  // not at once
    ASSERT_TRUE(settled(1.0));
    EXPECT_EQ(highlight.shownRect(), dropHighlightRect(EditorPaneDropZone::center, 600, 400));

    // To the right half: it slides there rather than jumping.
    highlight.setZone(EditorPaneDropZone::after);
    const double start = highlight.shownRect().x;
    double seenBetween = -1;
    gtk_test::pumpUntil(
        [&] {
            const double x = highlight.shownRect().x;
            if (x > start && x < 303)
                seenBetween = x;
            return x == 303;
        },
        1000);
    EXPECT_GT(seenBetween, start);
    EXPECT_EQ(highlight.shownRect(), dropHighlightRect(EditorPaneDropZone::after, 600, 400));

    highlight.setZone(std::nullopt);
    EXPECT_TRUE(settled(0.0));
    settings->property_gtk_enable_animations() = false;
    window.remove();
}

struct FakeChatHost : AiChatStartHost {
    bool enabled = true;
    int opened = 0;
    bool aiSurfacesEnabled() const override { return enabled; }
    void openChat() override { ++opened; }
};

struct FakeStarMapHost : StarMapStartHost {
    std::function<void()> closed;
    bool starMapSwitchedOn() const override { return true; }
    void openStarMap(std::optional<StarMapLaunchBox> box, std::function<void()> done) override {
        origin = box;
        closed = std::move(done);
    }
    std::optional<StarMapLaunchBox> origin;
};

TEST_F(EditorChromeUi, AskAiAndTheStarMapShowOnTheStartPaneOnlyWithTheirHosts) {
    HomeRig rig(freshFile("chrome-start-hosts"), 1400, 800, false);
    EditorPaneView& start = rig.screen().workspace().focusedEditor();
    EXPECT_FALSE(start.askAiButton().is_visible());  // no chat panel in this build: no button
    EXPECT_FALSE(start.starMapButton().is_visible());

    auto chat = std::make_shared<FakeChatHost>();
    auto map = std::make_shared<FakeStarMapHost>();
    auto hosts = rig.container().notifier(startPaneHostsProvider);
    hosts->setAiChat(chat);
    hosts->setStarMap(map);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return start.askAiButton().is_visible() && start.starMapButton().is_visible(); },
        5000));
    ASSERT_TRUE(start.askAiButton().is_visible());
    ASSERT_TRUE(start.starMapButton().is_visible());
    EXPECT_NE(textOf(start).find("Ask AI"), std::string::npos);
    screenshot(rig.window(), "home-editor-start-pane-hosts");

    start.askAiButton().clicked();
    EXPECT_EQ(chat->opened, 1);

    // The star map opens out of the start pane: its content fades out until the map closes.
    start.starMapButton().clicked();
    EXPECT_FALSE(start.startContentVisible());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return bool(map->closed); }, 2000))
        << "the map opens 140 ms after the tap";
    ASSERT_TRUE(map->origin) << "out of the pane's own box";
    EXPECT_GT(map->origin->width, 100);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return start.startContentOpacity() < 0.01; }, 2000));
    map->closed();
    EXPECT_TRUE(start.startContentVisible());
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return start.startContentOpacity() > 0.99; }, 2000));

    chat->enabled = false;  // AI surfaces switched off
    hosts->refresh();
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !start.askAiButton().is_visible(); }, 5000));
    EXPECT_FALSE(start.askAiButton().is_visible());
    EXPECT_TRUE(start.starMapButton().is_visible());
}

TEST_F(EditorChromeUi, AfterATouchTabsGrowToFingerSize) {
    HomeRig rig(freshFile("chrome-touch"), 1400, 800, true);
    EditorWorkspaceView& area = rig.screen().workspace();
    const auto ids = noteIds(rig.screen(), 2);
    ASSERT_EQ(ids.size(), 2u);
    for (const auto id : ids)
        area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(id); });
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            const auto& p = area.workspace().state().panes().at(0);
            auto* s = area.stripOf(p.id);
            return s && p.tabs.size() == 2 && s->tabWidget(p.tabs[0].id);
        },
        5000));
    const std::int64_t pane = area.workspace().state().panes().at(0).id;
    const auto firstTab = [&] {
        return area.stripOf(pane)->tabWidget(area.workspace().state().panes()[0].tabs[0].id);
    };
    const auto requested = [&] {
        int w = 0;
        int h = 0;
        firstTab()->get_size_request(w, h);
        return h;
    };
    EXPECT_EQ(requested(), kEditorTabHeight);
    auto& modality = design::PointerModality::instance();
    modality.handleEvent(design::PointerEventKind::down, design::PointerDeviceKind::touch);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return firstTab()->get_allocated_height() == kEditorTouchTabHeight; }, 5000));
    EXPECT_EQ(area.stripOf(pane)->tabHeight(), kEditorTouchTabHeight);
    EXPECT_EQ(requested(), kEditorTouchTabHeight);
    EXPECT_EQ(firstTab()->get_allocated_height(), kEditorTouchTabHeight);
    modality.handleEvent(design::PointerEventKind::down, design::PointerDeviceKind::mouse);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return requested() == kEditorTabHeight; }, 5000));
    EXPECT_EQ(requested(), kEditorTabHeight);
}

}  // namespace
}  // namespace kestrova::home

namespace kestrova::home {
namespace {

TEST_F(EditorChromeUi, TabTooltipsWaitForTheirDelayAndAPressKeepsThemAway) {
    if (!gtk_test::hasXTest())
        GTEST_SKIP() << "the display has no XTEST";
    HomeRig rig(freshFile("chrome-tooltips"), 1920, 900, true);
    EditorWorkspaceView& area = rig.screen().workspace();
    const auto ids = noteIds(rig.screen(), 2);
    ASSERT_EQ(ids.size(), 2u);
    for (const auto id : ids)
        area.workspace().apply([&](const EditorWorkspace& w) { return w.openThought(id); });
    const std::int64_t pane = area.workspace().state().panes().at(0).id;
    const auto tabPart = [&](std::size_t i, const std::string& name) {
        const auto& tabs = area.workspace().state().find(pane)->tabs;
        Gtk::Widget* tab = area.stripOf(pane)->tabWidget(tabs.at(i).id);
        return tab ? gtk_test::findNamed(*tab, name) : nullptr;
    };
    // The titles arrive with the labels.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            auto* title = tabPart(0, "editor-tab-title");
            return title && !textOf(*title).empty();
        },
        5000));
    gtk_test::pump(200);
    const auto tabsOf = [&] {
        std::vector<std::int64_t> out;
        for (const auto& tab : area.workspace().state().find(pane)->tabs)
            out.push_back(tab.id);
        return out;
    };
    // Above the tabs, where nothing has a tooltip.
    Gtk::Widget& away = area.stripOf(pane)->scroller();
    const auto pointerAway = [&] {
        gtk_test::pointerTo(GTK_WIDGET(away.gobj()), 30, 2);
        // Past GTK's quick "browse" delay that follows a closed tooltip.
        gtk_test::pump(700);
    };
    pointerAway();

    // Resting on an inactive tab: its full title, and not at GTK's usual 500 ms.
    const std::string title = textOf(*tabPart(0, "editor-tab-title"));
    Gtk::Widget* select = tabPart(0, "editor-tab-select");
    const auto began = std::chrono::steady_clock::now();
    gtk_test::pointerTo(select->gobj(), 40, select->get_allocated_height() / 2);
    EXPECT_FALSE(select->get_has_tooltip());
    ASSERT_TRUE(gtk_test::pumpUntil([] { return shownTooltip().has_value(); }, 3000));
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(650));
    EXPECT_EQ(shownTooltip(), title);
    pointerAway();
    EXPECT_FALSE(shownTooltip().has_value());
    EXPECT_FALSE(tabPart(0, "editor-tab-select")->get_has_tooltip());

    // A press before the delay ends cancels it, held or let go (the click rebuilds the strip
    // under the pointer: the tab stays quiet until the pointer leaves it).
    select = tabPart(0, "editor-tab-select");
    gtk_test::pointerTo(select->gobj(), 40, select->get_allocated_height() / 2);
    gtk_test::pump(100);
    gtk_test::button(true);
    gtk_test::pump(1100);
    EXPECT_FALSE(shownTooltip().has_value());
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return area.workspace().state().find(pane)->activeTabId == tabsOf()[0]; }, 1000));
    gtk_test::pump(1100);
    EXPECT_FALSE(shownTooltip().has_value());
    pointerAway();

    // The close button names the shortcut only on the active tab of the focused pane.
    area.dropTab(pane, tabsOf()[1], pane, 0.9);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return area.paneCount() == 2; }, 5000));
    ASSERT_EQ(area.paneCount(), 2);
    const auto& state = area.workspace().state();
    for (const auto& p : state.panes()) {
        Gtk::Widget* tab = area.stripOf(p.id)->tabWidget(p.activeTabId);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(gtk_test::findNamed(*tab, "editor-tab-close")->get_tooltip_text(),
                  p.id == state.focusedPaneId() ? "Close tab (Ctrl+W)" : "Close tab")
            << "pane " << p.id;
    }

    // Hovering it shows that after GTK's delay; a held press, even one that wavers, does not.
    const std::int64_t focused = *state.focusedPaneId();
    const auto focusedClose = [&] {
        const auto* p = area.workspace().state().find(focused);
        return gtk_test::findNamed(*area.stripOf(focused)->tabWidget(p->activeTabId),
                                   "editor-tab-close");
    };
    Gtk::Widget* close = focusedClose();
    gtk_test::pointerTo(close->gobj(), 10, 10);
    ASSERT_TRUE(gtk_test::pumpUntil([] { return shownTooltip().has_value(); }, 3000));
    EXPECT_EQ(shownTooltip(), "Close tab (Ctrl+W)");
    pointerAway();
    close = focusedClose();
    gtk_test::pointerTo(close->gobj(), 10, 10);
    gtk_test::pump(100);
    gtk_test::button(true);
    gtk_test::pointerTo(close->gobj(), 11, 10);
    gtk_test::pump(1100);
    EXPECT_FALSE(shownTooltip().has_value());
    // Let go elsewhere: no click, the tab stays.
    gtk_test::pointerTo(GTK_WIDGET(away.gobj()), 30, 2);
    gtk_test::button(false);
    gtk_test::pump(200);
    EXPECT_EQ(area.workspace().state().find(focused)->tabs.size(), 1u);
}

TEST_F(EditorChromeUi, TabsEaseToANewWidthAndTakeItAtOnceWithoutAnimations) {
    HomeRig rig(freshFile("chrome-resize"), 1300, 800, true);
    EditorWorkspaceView& area = rig.screen().workspace();
    const auto ids = noteIds(rig.screen(), 12);
    ASSERT_EQ(ids.size(), 12u);
    std::size_t opened = 0;
    const auto openNext = [&] {
        area.workspace().apply(
            [&](const EditorWorkspace& w) { return w.openThought(ids.at(opened)); });
        ++opened;
        // Until the strip shows every tab.
        return gtk_test::pumpUntil(
            [&] {
                const auto& p = area.workspace().state().panes().at(0);
                auto* strip = area.stripOf(p.id);
                return strip && p.tabs.size() == opened &&
                       std::all_of(p.tabs.begin(), p.tabs.end(),
                                   [&](const EditorTab& t) { return strip->tabWidget(t.id); });
            },
            2000);
    };
    const auto strip = [&] { return area.stripOf(area.workspace().state().panes().at(0).id); };
    // What every tab asks for (one width for all of them, or -1).
    const auto shownWidth = [&] {
        int shown = 0;
        for (const auto& t : area.workspace().state().panes().at(0).tabs) {
            int w = 0;
            int h = 0;
            strip()->tabWidget(t.id)->get_size_request(w, h);
            if (shown != 0 && w != shown)
                return -1;
            shown = w;
        }
        return shown;
    };

    // Without animations (the tests' default) every tab takes the new width at once.
    ASSERT_TRUE(openNext());
    gtk_test::pump(300);
    while (strip()->tabWidth() >= kMaxTabWidth && opened < 8) {
        ASSERT_TRUE(openNext());
        EXPECT_EQ(shownWidth(), static_cast<int>(strip()->tabWidth())) << opened << " tabs";
    }
    ASSERT_LT(strip()->tabWidth(), kMaxTabWidth);
    const int before = shownWidth();

    struct Animations {
        Animations() { Gtk::Settings::get_default()->property_gtk_enable_animations() = true; }
        ~Animations() { Gtk::Settings::get_default()->property_gtk_enable_animations() = false; }
    } animations;
    // The ease's time moves only when the test moves it, so no frame, however late, finds the
    // ease further on than the test means it to be.
    design::ManualMotionClock clock;
    // With them, the tabs keep their width for a moment and ease to the new one; a tab opened
    // meanwhile joins at the width the others show.
    ASSERT_TRUE(openNext());
    const double first = strip()->tabWidth();
    ASSERT_LT(first, before - 8);
    gtk_test::pump(100);  // frames drawn while the ease has not begun to move
    EXPECT_EQ(shownWidth(), before);
    EXPECT_GT(shownWidth(), static_cast<int>(first));
    ASSERT_TRUE(openNext());
    const double target = strip()->tabWidth();
    const int joined = shownWidth();
    EXPECT_NE(joined, -1);
    EXPECT_GT(joined, static_cast<int>(target));
    clock.advanceMs(kTabResizeMillis / 2.0);
    int seenBetween = -1;
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] {
            const int w = shownWidth();
            if (w > static_cast<int>(target) && w < joined)
                seenBetween = w;
            return seenBetween > 0;
        },
        2000));
    EXPECT_GT(seenBetween, 0);
    clock.advanceMs(kTabResizeMillis);
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return shownWidth() == static_cast<int>(target); }, 2000));
}

// The start pane's words lie on a pool of the surface colour over a bright, dense star map: in
// the dark theme the map behind "Nothing open" is dimmed to near the surface, not drawn straight
// under the words (the map's brightest stand-in: a white field).
TEST_F(EditorChromeUi, TheStartPanesWordsLieOnTheirOwnSurfaceOverTheStarMap) {
    for (const auto& [mode, name] : {std::pair{design::AppThemeMode::softDark, "dark"},
                                     std::pair{design::AppThemeMode::softWhite, "light"}}) {
        design::ThemeRuntime::instance().apply(mode, false);
        Gtk::Window window;
        Gtk::Overlay layer;
        Gtk::DrawingArea map;
        map.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->set_source_rgb(1, 1, 1);
            cr->paint();
            return true;
        });
        Gtk::Box content(Gtk::ORIENTATION_VERTICAL, 4);
        content.set_margin_start(28);
        content.set_margin_end(28);
        content.set_margin_top(24);
        content.set_margin_bottom(28);
        Gtk::Label title;
        title.set_markup("<big><b>Nothing open</b></big>");
        Gtk::Label hint("Pick a note from the sidebar, or start here.");
        content.pack_start(title, Gtk::PACK_SHRINK);
        content.pack_start(hint, Gtk::PACK_SHRINK);
        StartContentPool pool(content);
        pool.set_halign(Gtk::ALIGN_CENTER);
        pool.set_valign(Gtk::ALIGN_CENTER);
        layer.add(map);
        layer.add_overlay(pool);
        window.add(layer);
        window.set_default_size(600, 400);
        window.show_all();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return pool.get_allocated_width() > 100; }, 5000));
        gtk_test::drawNow(window);
        const int w = layer.get_allocated_width();
        const int h = layer.get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(layer.gobj()), cr->cobj());
        surface->flush();
        int px = 0;
        int py = 0;
        ASSERT_TRUE(pool.translate_coordinates(layer, 0, 0, px, py));
        // Inside the pool's full strength, in the margin beside the title (no glyph there).
        const int x = px + static_cast<int>(StartContentPool::kSoftEdge) + 3;
        const int y = py + pool.get_allocated_height() / 2;
        const unsigned char* pixel = surface->get_data() + y * surface->get_stride() + x * 4;
        const int luminance = (pixel[0] + pixel[1] + pixel[2]) / 3;
        const auto surfaceColour = design::ThemeRuntime::instance().drawn().scheme.surface;
        const int expected = (design::redOf(surfaceColour) + design::greenOf(surfaceColour) +
                              design::blueOf(surfaceColour)) /
                             3;
        EXPECT_NEAR(luminance, expected, 48) << name << ": the map shows through the words";
        // Outside the pool the map is as it was.
        const unsigned char* outside = surface->get_data() + 4 * surface->get_stride() + 4 * 4;
        EXPECT_GT((outside[0] + outside[1] + outside[2]) / 3, 240) << name;
        screenshot(window, std::string("home-start-pool-") + name);
    }
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
}

}  // namespace
}  // namespace kestrova::home
