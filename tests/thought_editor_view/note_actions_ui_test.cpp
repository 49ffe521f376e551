// The "Note actions" menu on the real page: it pins and unpins, archives with an Undo that still
// works from the app's toast, deletes after the confirmation with an Undo, lists backlinks that
// open in place, copies the whole note, and opens the star map on the saved note.
#include <gtkmm/clipboard.h>
#include <gtkmm/settings.h>

#include <cmath>
#include <cstring>

#include "page_fixture.h"
#include "support/xtest_input.h"

namespace kestrova::thought_editor::view {
namespace {

class NoteActionsPageTest : public PageFixture {
  protected:
    ThoughtEditorPageOptions options() {
        ThoughtEditorPageOptions o;
        o.actionToast = [this](Gtk::Widget&, const EditorToast& t) { shown.push_back(t); };
        o.rootToast = [this](const EditorToast& t) { shown.push_back(t); };
        o.confirmDelete = [](DeleteDialogText) -> Task<bool> { co_return true; };
        o.leaveEditor = [this] { ++left; };
        return o;
    }
    design::AppContextualActionButton* tile(const std::string& label) {
        for (const auto& [button, widget] : page->actionsMenu().buttons()) {
            if (button.label == label) {
                return widget;
            }
        }
        return nullptr;
    }
    void press(const std::string& label) {
        page->actionsButton().tap();
        settle();
        ASSERT_TRUE(page->actionsMenu().menuShown());
        design::AppContextualActionButton* button = tile(label);
        ASSERT_NE(button, nullptr) << label;
        button->tap();
        settle();
        EXPECT_FALSE(page->actionsMenu().menuShown());
    }
    std::vector<EditorToast> shown;
    int left = 0;
};

TEST_F(NoteActionsPageTest, PinArchiveAndDeleteWithUndo) {
    const auto id = createNote("Acts\nbody text");
    auto& p = open(id, options());
    EXPECT_EQ(p.actionsButton().get_tooltip_text(), "Note actions");

    press("Pin");
    EXPECT_TRUE(row(id).pinnedAt.has_value());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().message, "Thought pinned.");
    p.actionsButton().tap();
    settle();
    ASSERT_NE(tile("Unpin"), nullptr);  // the menu follows the row
    screenshot("note-actions-menu");
    EXPECT_TRUE(p.actionsMenu().buttons()[1].first.selected);
    p.actionsButton().tap();  // a second tap closes it
    EXPECT_FALSE(p.actionsMenu().menuShown());

    press("Archive");
    EXPECT_TRUE(row(id).archived);
    ASSERT_EQ(shown.back().message, "Note archived");
    ASSERT_EQ(shown.back().actionLabel, "Undo");
    shown.back().onAction();
    settle();
    EXPECT_FALSE(row(id).archived);
    EXPECT_EQ(shown.back().message, "Archive undone");

    press("Delete");
    EXPECT_TRUE(row(id).deleted);
    EXPECT_EQ(left, 1);
    ASSERT_EQ(shown.back().message, "Note deleted");
    shown.back().onAction();
    settle();
    EXPECT_FALSE(row(id).deleted);
    EXPECT_TRUE(row(id).pinnedAt.has_value());
    EXPECT_EQ(shown.back().message, "Delete undone");
}

// The menu is the app's panel of round labelled actions: the discs share one tile width, a click
// on one runs it, and a toggle that turned on since the last opening (the pin) sweeps its ring in
// as the menu shows instead of just appearing.
TEST_F(NoteActionsPageTest, TheMenuIsAPanelOfRoundActionsWhoseRingFillsOnSelection) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "no XTEST";
    }
    struct Animated {  // the ring's sweep is motion: reduced motion shows it whole at once
        Animated() { Gtk::Settings::get_default()->property_gtk_enable_animations() = true; }
        ~Animated() { Gtk::Settings::get_default()->property_gtk_enable_animations() = false; }
    } animated;
    const auto id = createNote("Discs\nbody");
    auto& p = open(id, options());
    window->move(0, 0);
    gtk_test::clickCentre(GTK_WIDGET(p.actionsButton().gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return p.actionsMenu().menuShown(); }, 3000));
    design::AppContextualActionButton* pin = tile("Pin");
    ASSERT_NE(pin, nullptr);
    gtk_test::waitLaidOut(GTK_WIDGET(pin->gobj()));
    bool inPanel = false;
    for (Gtk::Widget* w = pin; w != nullptr; w = w->get_parent()) {
        inPanel = inPanel || dynamic_cast<design::AppContextualMenuPanel*>(w) != nullptr;
    }
    EXPECT_TRUE(inPanel) << "the discs sit in the app's menu panel";
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return pin->get_allocated_width() >= 72; }, 3000));
    const int width = pin->get_allocated_width();
    EXPECT_LE(width, 92);
    for (const auto& [button, disc] : p.actionsMenu().buttons()) {
        EXPECT_EQ(disc->get_allocated_width(), width) << button.label << ": one tile width";
    }
    EXPECT_DOUBLE_EQ(pin->ringValue(), 0.0);
    // The keyboard's ring is drawn inside the disc and nowhere else.
    const auto grab = [&] {
        int x = 0, y = 0;
        pin->translate_coordinates(*window, 0, 0, x, y);
        return Gdk::Pixbuf::create(window->get_window(), x, y, pin->get_allocated_width(),
                                   pin->get_allocated_height());
    };
    const auto same = [](const Glib::RefPtr<Gdk::Pixbuf>& a, const Glib::RefPtr<Gdk::Pixbuf>& b) {
        return a->get_height() == b->get_height() && a->get_rowstride() == b->get_rowstride() &&
               std::memcmp(a->get_pixels(), b->get_pixels(),
                           static_cast<std::size_t>(a->get_rowstride()) * a->get_height()) == 0;
    };
    // The tile once it stopped changing: the menu's opening fade may still run on a busy machine.
    const auto shown = [&] {
        auto last = grab();
        bool still = false;
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] {
                gtk_test::pump(40);
                auto next = grab();
                still = same(last, next);
                last = next;
                return still;
            },
            5000))
            << "the tile never stopped changing";
        return last;
    };
    const auto plain = shown();
    window->set_focus_visible(true);
    pin->grab_focus();
    const auto focused = shown();
    int ring = 0, stray = 0;
    const double cx = pin->get_allocated_width() / 2.0, cy = 2 + 34;  // the 68 disc, 2 down
    for (int y = 0; y < plain->get_height(); ++y) {
        for (int x = 0; x < plain->get_width(); ++x) {
            const int n = plain->get_n_channels();
            const auto* a = plain->get_pixels() + y * plain->get_rowstride() + x * n;
            const auto* b = focused->get_pixels() + y * focused->get_rowstride() + x * n;
            if (std::memcmp(a, b, 3) != 0) {
                ++(std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= 35 ? ring : stray);
            }
        }
    }
    EXPECT_GT(ring, 0) << "the focused disc draws no ring";
    EXPECT_EQ(stray, 0) << "the focus ring leaves marks outside the disc";
    screenshot("note-actions-discs");

    gtk_test::clickCentre(GTK_WIDGET(pin->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return row(id).pinnedAt.has_value(); }, 3000));
    // The menu closes (with animations on, after its fade).
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !p.actionsMenu().menuShown(); }, 3000));

    p.actionsButton().tap();
    ASSERT_TRUE(p.actionsMenu().menuShown());
    EXPECT_EQ(tile("Unpin"), pin) << "the same disc, so its ring can sweep in";
    EXPECT_TRUE(p.actionsMenu().buttons()[1].first.selected);
    EXPECT_LT(pin->ringValue(), 1.0) << "the ring appeared whole instead of sweeping in";
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return pin->ringValue() >= 1.0; }, 3000));
    screenshot("note-actions-pinned");
}

TEST_F(NoteActionsPageTest, StarMapShowsWhileItsViewIsOnAndOpensTheMapOnTheSavedNote) {
    const auto id = createNote("Sky\nbody text");
    bool viewOn = false;
    std::vector<std::pair<std::int64_t, std::string>> opened;  // id, body saved at that moment
    auto o = options();
    o.starMapShown = [&viewOn] { return viewOn; };
    o.openStarMap = [this, &opened](std::int64_t noteId) {
        opened.emplace_back(noteId, row(noteId).body);
    };
    auto& p = open(id, std::move(o));
    p.actionsButton().tap();
    settle();
    EXPECT_EQ(tile("Star map"), nullptr) << "the star map view is off";
    p.actionsButton().tap();

    viewOn = true;
    typeAtEndOfFirstLine(" lights");  // still waiting for its save when the action runs
    press("Star map");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !opened.empty(); }, 3000));
    EXPECT_EQ(opened.front().first, id);
    EXPECT_NE(opened.front().second.find("body text lights"), std::string::npos)
        << "the map opens on what is saved";

    // An archived note is not on the map: the action says so and is off.
    press("Archive");
    p.actionsButton().tap();
    settle();
    design::AppContextualActionButton* star = tile("Star map");
    ASSERT_NE(star, nullptr);
    EXPECT_FALSE(star->enabled());
    EXPECT_EQ(star->get_tooltip_text(), "Archived thoughts are not on the star map");
}

TEST_F(NoteActionsPageTest, ANoteDeletedElsewhereClosesTheEditorAndTakesNoKeystroke) {
    const auto id = createNote("Gone\nbody text");
    auto& p = open(id, options());
    typeAtEndOfFirstLine("!");
    wait(thoughts->deleteThought(id));  // another window, or sync
    settle();
    EXPECT_EQ(left, 1);
    EXPECT_EQ(p.statusText(), "Note not found");
    EXPECT_FALSE(p.titleEntry().get_visible()) << "the title of a note that went stays shown";
    advance(250ms);
    EXPECT_TRUE(row(id).deleted);
    EXPECT_EQ(row(id).body.find("text!"), std::string::npos);
}

TEST_F(NoteActionsPageTest, TheLockHidesTheTitleWithTheBody) {
    const auto id = createNote("Secret plans\nbody");
    wait(thoughts->setThoughtSensitive(id, true));
    ThoughtEditorPageOptions o = options();
    o.vaultHidden = [] { return true; };
    auto& p = open(id, std::move(o));
    EXPECT_EQ(p.statusText(), "Note not found");
    EXPECT_FALSE(p.titleEntry().get_visible());
    EXPECT_EQ(left, 0);  // the lock's stand-in is shown in place
    screenshot("note-hidden-by-the-lock");
}

TEST_F(NoteActionsPageTest, BacklinksOpenInPlaceAndTheNoteIsCopied) {
    const auto target = createNote("Target\nthe body");
    const auto linking =
        createNote("Linking\nsee [Target](kestrova://thought/" + std::to_string(target) + ")");
    auto& p = open(target, options());
    p.actionsButton().tap();
    settle();
    EXPECT_FALSE(p.actionsMenu().backlinksLoading());
    ASSERT_EQ(p.actionsMenu().backlinkRows().size(), 1u);
    EXPECT_EQ(p.actionsMenu().backlinksSummaryLabel().get_text(), "1 linking thought");

    p.copyNote();
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "Target\n\nthe body");

    p.actionsMenu().openBacklinks();
    settle();
    EXPECT_TRUE(p.actionsMenu().backlinksShown());
    EXPECT_FALSE(p.actionsMenu().menuShown());
    EXPECT_EQ(p.navigation().backStack().size(), 0u);
    p.navigateToThought(linking);  // what a row's tap runs
    settle();
    EXPECT_EQ(p.state().activeThoughtId(), linking);
}

// A note that links here arrives while the menu is open (another window, sync): once the open
// note is edited and saved, the backlinks are read again 3 s after that change.
TEST_F(NoteActionsPageTest, BacklinksAreReadAgainThreeSecondsAfterTheNoteChanges) {
    const auto target = createNote("Target\nthe body");
    auto& p = open(target, options());
    p.actionsButton().tap();
    settle();
    ASSERT_TRUE(p.actionsMenu().menuShown());
    EXPECT_TRUE(p.actionsMenu().backlinkRows().empty());

    createNote("Linking\nsee [Target](kestrova://thought/" + std::to_string(target) + ")");
    settle();
    typeAtEndOfFirstLine(" more");
    advance(400ms);  // the edit is saved: the note's row changes
    ASSERT_NE(row(target).body.find("more"), std::string::npos);
    advance(2400ms);
    EXPECT_TRUE(p.actionsMenu().backlinkRows().empty()) << "read before the 3 s were up";
    advance(700ms);
    ASSERT_EQ(p.actionsMenu().backlinkRows().size(), 1u);
    EXPECT_EQ(p.actionsMenu().backlinksSummaryLabel().get_text(), "1 linking thought");
}

TEST_F(NoteActionsPageTest, AnEmptyNoteHasNothingToCopy) {
    const auto id = createNote("");
    std::vector<std::string> toasts;
    auto o = options();
    o.toast = [&](Gtk::Widget&, const std::string& m) { toasts.push_back(m); };
    auto& p = open(id, std::move(o));
    p.copyNote();
    EXPECT_EQ(toasts, (std::vector<std::string>{"Nothing to copy"}));
}

// The share sheet's "Export as PDF" runs the page's export, the same as the header's button.
TEST_F(NoteActionsPageTest, ShareExportsAsPdf) {
    const auto id = createNote("Trip\nbody");
    std::vector<std::string> exported;
    auto o = options();
    o.mediaHost = [&](ThoughtEditorState&) {
        auto host = std::make_shared<ThoughtEditorPageOptions::MediaHost>();
        host->exportPdf = [&](Gtk::Widget&, const std::string& title) {
            exported.push_back(title);
        };
        return host;
    };
    open(id, std::move(o));
    press("Share");
    Gtk::Button* pdf = nullptr;
    gtk_test::pumpUntil(
        [&] {
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                if (w->get_title() != "Share" || !w->get_visible()) {
                    continue;
                }
                std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& widget) {
                    if (auto* b = dynamic_cast<Gtk::Button*>(&widget);
                        b && b->get_accessible()->get_name() == "Export as PDF") {
                        pdf = b;
                    }
                    if (auto* c = dynamic_cast<Gtk::Container*>(&widget)) {
                        for (Gtk::Widget* child : c->get_children()) {
                            find(*child);
                        }
                    }
                };
                find(*w);
            }
            return pdf != nullptr;
        },
        2000);
    ASSERT_NE(pdf, nullptr);
    EXPECT_TRUE(pdf->is_sensitive());
    pdf->clicked();
    gtk_test::pumpUntil([&] { return !exported.empty(); }, 2000);
    EXPECT_EQ(exported, (std::vector<std::string>{"Trip"}));
}

}  // namespace
}  // namespace kestrova::thought_editor::view
