// The sidebar's folder rows with the real pointer and keyboard: a row makes its settings button
// when it is first pointed at or takes the keyboard, so both still reach the folder's details,
// and the rows lay out alike whether their buttons are made yet or not.
#include <gdkmm/screen.h>
#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/listbox.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <string>

#include "home_ui_support.h"
#include "support/widget_lookup.h"

namespace kestrova::home {
namespace {

using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;

class SidebarRowButtonsUi : public HomeUiTest {
  protected:
    struct FolderRow {
        Gtk::ListBoxRow* row = nullptr;
        std::string settingsName;
    };

    // The folder rows shown, in order (Home left out).
    static std::vector<FolderRow> folderRows(HomeRig& rig) {
        std::vector<FolderRow> out;
        auto* list = gtk_test::findOfType<Gtk::ListBox>(rig.screen().sidebar());
        for (int i = 0; list != nullptr && list->get_row_at_index(i) != nullptr; ++i) {
            Gtk::ListBoxRow* row = list->get_row_at_index(i);
            const std::string name = row->get_name();
            if (name.rfind("desktop-sidebar-folder-", 0) == 0) {
                out.push_back({row, "folder-settings-" + name.substr(23)});
            }
        }
        return out;
    }
    static Gtk::Widget* settingsOf(const FolderRow& r) {
        return gtk_test::findNamed(*r.row, r.settingsName);
    }
    // The disclosure button comes first in the row.
    static bool hasDisclosure(const FolderRow& r) {
        auto* first = gtk_test::findOfType<Gtk::Button>(*r.row);
        return first != nullptr && first->get_name() != r.settingsName;
    }
    // The first top-level row after the first folder row, with or without subfolders.
    static FolderRow pick(HomeRig& rig, bool withChildren) {
        const auto rows = folderRows(rig);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (hasDisclosure(rows[i]) == withChildren && settingsOf(rows[i]) == nullptr) {
                return rows[i];
            }
        }
        return {};
    }
    static bool detailsOpen() {
        return gtk_test::visibleToplevelNamed("folder-details-dialog") != nullptr;
    }
    static void closeDetails() {
        if (auto* dialog = gtk_test::visibleToplevelNamed("folder-details-dialog")) {
            dialog->hide();
        }
        gtk_test::pump(100);
    }
};

TEST_F(SidebarRowButtonsUi, RowsLayOutAlikeWhetherTheirButtonsAreMadeOrNot) {
    HomeRig rig(freshFile("sidebar-row-layout"), 1280, 720, true);
    const auto rows = folderRows(rig);
    ASSERT_GE(rows.size(), 4u);
    // A row made in the turn the screen settled has its place only from the next frame on: under a
    // slow build the last one could still stand at 1 px.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return std::all_of(rows.begin(), rows.end(), [](const FolderRow& r) {
                return r.row->get_allocated_height() > 1;
            });
        },
        5000));
    // Every folder row's dot and title start where the others' do (all at the top level here),
    // and end where the first folder row's, whose settings button is made, end.
    const auto placeOf = [](const FolderRow& r) {
        auto* label = gtk_test::findOfType<Gtk::Label>(*r.row);
        int x = 0, y = 0;
        label->translate_coordinates(*r.row, 0, 0, x, y);
        return std::pair{x, label->get_allocated_width()};
    };
    for (const FolderRow& r : rows) {
        EXPECT_EQ(placeOf(r), placeOf(rows.front())) << r.row->get_name();
        EXPECT_EQ(r.row->get_allocated_height(), rows.front().row->get_allocated_height());
    }
    // Pointing at a row makes its button in the space it had: nothing moves.
    const FolderRow plain = pick(rig, false);
    ASSERT_NE(plain.row, nullptr);
    const auto before = placeOf(plain);
    ASSERT_TRUE(gtk_test::pointerOver(GTK_WIDGET(plain.row->gobj())));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return settingsOf(plain) != nullptr; }, 3000));
    gtk_test::pump(100);
    EXPECT_EQ(placeOf(plain), before);
    EXPECT_EQ(settingsOf(plain)->get_allocated_width(),
              settingsOf(rows.front())->get_allocated_width());
}

// The spaces take the settings button's size from the button itself: a theme that makes the
// row buttons larger moves every row's title alike, made buttons or not.
TEST_F(SidebarRowButtonsUi, RowsStayAlikeWhenTheThemeResizesTheirButtons) {
    HomeRig rig(freshFile("sidebar-row-theme"), 1280, 720, true);
    const auto rows = folderRows(rig);
    ASSERT_GE(rows.size(), 4u);
    const auto titleX = [](const FolderRow& r) {
        auto* label = gtk_test::findOfType<Gtk::Label>(*r.row);
        int x = 0, y = 0;
        label->translate_coordinates(*r.row, 0, 0, x, y);
        return std::pair{x, label->get_allocated_width()};
    };
    const auto before = titleX(rows.front());
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("button.kv-disclosure { min-width: 44px; min-height: 30px; }");
    auto screen = Gdk::Screen::get_default();
    Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    gtk_test::pump(200);
    const auto after = titleX(rows.front());
    for (const FolderRow& r : rows) {
        EXPECT_EQ(titleX(r), after) << r.row->get_name();
        EXPECT_EQ(r.row->get_allocated_height(), rows.front().row->get_allocated_height());
    }
    Gtk::StyleContext::remove_provider_for_screen(screen, provider);
    gtk_test::pump(100);
    EXPECT_NE(after, before);  // the theme did move the titles
}

TEST_F(SidebarRowButtonsUi, ThePointerShowsAndClicksTheSettingsButton) {
    HomeRig rig(freshFile("sidebar-row-pointer"), 1280, 720, true);
    const FolderRow plain = pick(rig, false);
    ASSERT_NE(plain.row, nullptr);
    ASSERT_TRUE(gtk_test::pointerOver(GTK_WIDGET(plain.row->gobj())));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return settingsOf(plain) != nullptr && settingsOf(plain)->get_opacity() == 1; },
        3000));
    gtk_test::clickCentre(GTK_WIDGET(settingsOf(plain)->gobj()));
    EXPECT_TRUE(gtk_test::pumpUntil(detailsOpen, 5000));
    closeDetails();
    // Away from the row the button fades out again.
    gtk_test::pointerTo(GTK_WIDGET(rig.window().gobj()), 900, 400);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return settingsOf(plain)->get_opacity() == 0; }, 3000));
}

TEST_F(SidebarRowButtonsUi, TabFromAFocusedRowReachesItsSettingsButton) {
    HomeRig rig(freshFile("sidebar-row-keys"), 1280, 720, true);
    // A row without subfolders and one with: Tab passes the disclosure button first.
    for (const bool withChildren : {false, true}) {
        SCOPED_TRACE(withChildren ? "with subfolders" : "without subfolders");
        const FolderRow r = pick(rig, withChildren);
        ASSERT_NE(r.row, nullptr);
        // The pointer rests over the note list, away from the sidebar.
        gtk_test::pointerTo(GTK_WIDGET(rig.window().gobj()), 900, 400);
        r.row->grab_focus();
        ASSERT_TRUE(r.row->is_focus());
        // Tab before the next frame, as a quick hand gives it: the settings button the focus
        // just made has had no layout from the window yet.
        rig.window().child_focus(Gtk::DIR_TAB_FORWARD);
        if (withChildren) {
            auto* disclosure = rig.window().get_focus();
            ASSERT_NE(disclosure, nullptr);
            EXPECT_EQ(disclosure->get_ancestor(Gtk::ListBoxRow::get_type()),
                      static_cast<Gtk::Widget*>(r.row));
            EXPECT_NE(disclosure->get_name(), r.settingsName);
            gtk_test::keyChord({GDK_KEY_Tab});
        }
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                return rig.window().get_focus() != nullptr &&
                       rig.window().get_focus()->get_name() == r.settingsName;
            },
            3000));
        gtk_test::keyChord({GDK_KEY_space});
        EXPECT_TRUE(gtk_test::pumpUntil(detailsOpen, 5000));
        closeDetails();
    }
}

}  // namespace
}  // namespace kestrova::home
