/*
 * Tests the shell's dialogs, header row and error view, mostly in pairs: a pure function that
 * decides a layout or limit, then the widget that applies it. Header items come from a screen's
 * configuration combined with an environment, and the widget tests press the resulting buttons and
 * record which callbacks fire. The file size check is run both with its asking view off screen,
 * where no dialog can appear, and on screen, where a timer answers the dialog. Tests that depend
 * on real window sizes or mapping pump the main loop until the state is reached.
 */
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/window.h>

#include <optional>
#include <vector>

#include "app/widgets/app_header_actions.h"
#include "app/widgets/app_header_layout.h"
#include "app/widgets/confirm_sync_file_size.h"
#include "app/widgets/max_width_alert_dialog.h"
#include "core/async/run_until_complete.h"
#include "design/widgets/app_state_views.h"
#include "widget_test_support.h"

namespace kestrova::app {
namespace {

// Without an offered width the limit is the window less its insets and padding, clamped to 280 and
// 900. Insets are listed left, top, right, bottom, so the last case gives 800 - 200 - 48 = 552.
TEST(MaxWidthDialog, WidthAndHeightLimits) {
    struct Case {
        std::optional<double> offeredWidth;
        double windowWidth;
        DialogInsets insets;
        double expectedWidth;
    };
    const DialogInsets none{};
    const Case cases[] = {
        {std::nullopt, 1600, none, 900},  // capped
        {std::nullopt, 250, none, 280},   // raised to the floor
        {std::nullopt, 700, none, 652},   // window less 2 x 24
        {std::nullopt, 30, none, 280},    // never below 0 before the floor
        {500.0, 1600, none, 500},         // an offered width wins
        {2000.0, 1600, none, 900},       {std::nullopt, 800, {100, 0, 100, 0}, 552},
    };
    for (const Case& c : cases) {
        const DialogConstraints got = maxWidthDialogConstraints(
            c.offeredWidth, std::nullopt, c.windowWidth, 900, c.insets, DialogInsets::all(24));
        EXPECT_DOUBLE_EQ(got.maxWidth, c.expectedWidth) << c.windowWidth;
    }
    // A raised on-screen keyboard takes its height from the space.
    EXPECT_DOUBLE_EQ(maxWidthDialogConstraints(std::nullopt, std::nullopt, 1000, 800,
                                               {0, 0, 0, 300}, DialogInsets::all(24))
                         .maxHeight,
                     452);
    // Height has no floor like the width's 280: 20 - 48 is negative and becomes 0.
    EXPECT_DOUBLE_EQ(
        maxWidthDialogConstraints(std::nullopt, std::nullopt, 1000, 20, {}, DialogInsets::all(24))
            .maxHeight,
        0);
    // An offered height is taken as it is, even when the window is only 20 high.
    EXPECT_DOUBLE_EQ(
        maxWidthDialogConstraints(std::nullopt, 333.0, 1000, 20, {}, {12, 16, 12, 16}).maxHeight,
        333);
}

using K = HeaderItemKind;

// Reduces items to their kinds, so the row tests compare which items appear and in what order,
// without their other fields.
std::vector<K> kinds(const std::vector<HeaderItem>& items) {
    std::vector<K> out;
    for (const auto& i : items) {
        out.push_back(i.kind);
    }
    return out;
}

// Environment fields left out of a case keep their defaults: signed out, not compact, and with
// tasks and calendar hidden. Each expected row therefore depends only on the fields its case
// spells out.
TEST(HeaderLayout, RowsOfTheMainScreens) {
    const std::vector<K> glyphs = {K::syncProgress, K::modelDownloads, K::searchModelDownload,
                                   K::indexingActivity};
    // Works on a copy of the four leading glyphs, which are expected at the front of every row
    // whatever the screen or environment.
    auto with = [&](std::vector<K> rest) {
        std::vector<K> all = glyphs;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    struct Case {
        const char* name;
        AppHeaderActionsConfig config;
        AppHeaderEnvironment env;
        std::vector<K> expected;
    };
    const Case cases[] = {
        {"settings, signed out, wide",
         AppHeaderActionsConfig::settings(),
         {},
         with({K::recapBadges, K::homeButton, K::sensitiveIndicator, K::settingsButton,
               K::syncInvite})},
        {"calendar, signed out",
         AppHeaderActionsConfig::calendar(),
         {.showCalendar = true},
         with({K::recapBadges, K::homeButton, K::calendarButton, K::sensitiveIndicator,
               K::settingsButton})},
        {"tasks off, calendar on",
         AppHeaderActionsConfig::taskBoard(),
         {.showCalendar = true, .signedIn = true},
         with({K::recapBadges, K::homeButton, K::calendarButton, K::sensitiveIndicator,
               K::settingsButton})},
        {"compact: no badges",
         AppHeaderActionsConfig::settings(),
         {.compact = true, .showTasks = true, .signedIn = true},
         with({K::homeButton, K::tasksButton, K::sensitiveIndicator, K::settingsButton})},
        {"home, phone layout, AI button",
         AppHeaderActionsConfig::home(false, true),
         {},
         with({K::sensitiveIndicator, K::extraButton, K::syncInvite})},
        {"home, desktop, signed in",
         AppHeaderActionsConfig::home(true, false),
         {.showTasks = true, .showCalendar = true, .signedIn = true},
         with({K::homeButton, K::tasksButton, K::calendarButton, K::sensitiveIndicator,
               K::settingsButton})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kinds(headerActionItems(c.config, c.env)), c.expected) << c.name;
    }
}

// Covers the smaller rules around the row: which item is marked as current, how a section is
// opened, and when the compact measures apply.
TEST(HeaderLayout, CurrentSectionAndNavigation) {
    auto currentOf = [](const std::vector<HeaderItem>& items) {
        std::vector<K> out;
        for (const auto& i : items) {
            if (i.current) {
                out.push_back(i.kind);
            }
        }
        return out;
    };
    const auto settings = headerActionItems(AppHeaderActionsConfig::settings(), {});
    EXPECT_EQ(currentOf(settings), std::vector<K>{K::settingsButton});
    // Home is current only while the home folder is shown.
    const auto home = AppHeaderActionsConfig::home(true, false);
    EXPECT_EQ(currentOf(headerActionItems(home, {.homeShowsHomeFolder = true})),
              std::vector<K>{K::homeButton});
    EXPECT_TRUE(currentOf(headerActionItems(home, {.homeShowsHomeFolder = false})).empty());

    // The arguments are the current section, the target and whether the layout is compact. In
    // these cases the first result is set when the target is settings and the second when leaving
    // home; a compact layout clears both, even from home.
    EXPECT_EQ(sectionNavigation(AppSection::calendar, AppSection::settings, false),
              (SectionNavigation{true, false}));
    EXPECT_EQ(sectionNavigation(AppSection::calendar, AppSection::settings, true),
              (SectionNavigation{false, false}));
    EXPECT_EQ(sectionNavigation(AppSection::home, AppSection::todos, false),
              (SectionNavigation{false, true}));
    EXPECT_EQ(sectionNavigation(AppSection::home, AppSection::settings, false),
              (SectionNavigation{true, true}));
    EXPECT_EQ(sectionNavigation(AppSection::home, AppSection::todos, true),
              (SectionNavigation{false, false}));

    const HeaderButtonMetrics compact = headerButtonMetrics(true);
    EXPECT_EQ(compact.iconSize, 20);
    EXPECT_EQ(compact.fixedSize, 40.0);
    EXPECT_EQ(headerButtonMetrics(false).iconSize, 24);
    // The shorter side decides: a window 1200 wide is still compact at 599 high, while 600 by 600
    // is not.
    EXPECT_TRUE(isCompactWindow(1200, 599));
    EXPECT_FALSE(isCompactWindow(600, 600));
    EXPECT_EQ(toString(AppHeaderSignedOutTrailing::syncInvite),
              "AppHeaderSignedOutTrailing.syncInvite");
    EXPECT_EQ(appSectionId(AppSection::todos), "todos");
}

class ShellViews : public testing::WidgetTest {};

// Follows presses through the row's callbacks. The callbacks capture these locals by reference, so
// the locals are declared ahead of the rows that hold the callbacks.
TEST_F(ShellViews, HeaderRowPressesAndInvitation) {
    struct Opened {
        AppSection current, target;
        bool compact;
    };
    std::vector<Opened> opened;
    std::vector<std::string> routes;
    std::function<void()> signIn;
    AppHeaderActions row(
        AppHeaderActionsConfig::calendar(),
        {.readEnvironment = [] { return AppHeaderEnvironment{.showCalendar = true}; },
         .openSection =
             [&](AppSection c, AppSection t, bool compact) {
                 opened.push_back({c, t, compact});
             },
         .showSyncInvitation = [&](std::function<void()> s) { signIn = s; },
         .openNamedRoute = [&](const std::string& r) { routes.push_back(r); }});
    std::vector<Gtk::Button*> buttons;
    for (Gtk::Widget* child : row.get_children()) {
        // The row also holds children that aren't buttons, such as progress glyphs, so the cast
        // filters them out and the indices below count buttons alone.
        if (auto* b = dynamic_cast<Gtk::Button*>(child)) {
            buttons.push_back(b);
        }
    }
    // Home, Calendar (current), Settings; the calendar screen never invites.
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_FALSE(buttons[1]->get_sensitive());
    EXPECT_NEAR(buttons[1]->get_opacity(), kCurrentSectionOpacity, 0.01);  // GTK keeps 8 bits
    // Both the current section's button and Settings are pressed, yet one opening is recorded, so
    // pressing the current section must have no effect.
    buttons[1]->clicked();
    buttons[2]->clicked();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].current, AppSection::calendar);
    EXPECT_EQ(opened[0].target, AppSection::settings);

    // No readEnvironment is given, so the row falls back to the default, signed-out environment
    // and ends with the invitation.
    AppHeaderActions settingsRow(
        AppHeaderActionsConfig::settings(),
        {.showSyncInvitation = [&](std::function<void()> s) { signIn = s; },
         .openNamedRoute = [&](const std::string& r) { routes.push_back(r); }});
    auto* invite = dynamic_cast<Gtk::Button*>(settingsRow.get_children().back());
    ASSERT_NE(invite, nullptr);
    EXPECT_EQ(invite->get_margin_end(), 6);
    EXPECT_EQ(invite->get_tooltip_text(), "Sync is off");
    // Pressing the invitation doesn't navigate. It hands over a sign-in function, which can be
    // called later, when the row may no longer be on screen.
    invite->clicked();
    ASSERT_TRUE(signIn);
    signIn();  // the row is not on screen: the sign-in goes nowhere
    EXPECT_TRUE(routes.empty());
    Gtk::OffscreenWindow window;
    window.add(settingsRow);
    window.show_all();
    // The same function now works because it checks whether the row is shown at the time of the
    // call, not when it was created.
    signIn();
    EXPECT_EQ(routes, std::vector<std::string>{"cloud-auth"});
    window.remove();
}

TEST_F(ShellViews, HeaderRowFollowsTheWindowIntoTheCompactLayout) {
    AppHeaderActions row(AppHeaderActionsConfig::settings(), {});
    Gtk::Window window;
    // A width of 520 is under the 600 limit, so the row has to become compact although it was
    // built without knowing its window.
    window.set_default_size(520, 700);
    window.add(row);
    window.show_all();
    ASSERT_TRUE(testing::pumpUntil([&] { return row.compact(); }));
    // Rebuilt without the recap badges: four glyphs, Home, the indicator, Settings, invitation.
    testing::pumpUntil([&] { return row.items().size() == 8; });
    EXPECT_EQ(row.items().size(), 8u);
    // Starting from 0 makes the size checks fail if no button with the Home tooltip is found.
    int w = 0;
    int h = 0;
    for (Gtk::Widget* child : row.get_children()) {
        if (auto* b = dynamic_cast<Gtk::Button*>(child); b && b->get_tooltip_text() == "Home") {
            b->get_size_request(w, h);
        }
    }
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 40);
    window.remove();
}

// The details are optional: passing nullopt leaves them out, while retrying works the same way and
// calls back once per press.
TEST_F(ShellViews, ErrorStateShowsDetailsOnlyWhenGiven) {
    int retries = 0;
    design::AppErrorState plain("Couldn't load settings", std::nullopt, [&] { ++retries; });
    EXPECT_FALSE(plain.showsDetails());
    EXPECT_EQ(plain.retryButton().get_label(), "Try again");
    plain.retryButton().clicked();
    EXPECT_EQ(retries, 1);
    design::AppErrorState detailed("Couldn't load archive",
                                   "Something interrupted loading archived notes.", [] {});
    EXPECT_TRUE(detailed.showsDetails());
}

// The limit is 50 x 1024 x 1024 = 52,428,800 bytes, and a file must be smaller than that to sync.
// The 5 GiB case doesn't fit in 32 bits, so it would expose a narrowed size. A negative size is
// refused while sync is on.
TEST_F(ShellViews, SyncFileSizeCheck) {
    Gtk::Label hidden("not on screen");
    struct Case {
        std::int64_t bytes;
        bool syncOn;
        bool accepted;
    };
    const Case cases[] = {
        {52'428'799, true, true},
        {52'428'800, true, false},  // refused; the asking view is not shown, so no dialog
        {52'428'800, false, true},  // with sync off the file stays on this computer
        {int64_t{5} << 30, false, true},
        {-1, true, false},
    };
    for (const Case& c : cases) {
        // This blocks until the check finishes. A dialog opened here would have nobody to answer
        // it and would keep the test waiting.
        EXPECT_EQ(runUntilComplete(confirmSyncFileSize(hidden, c.bytes, c.syncOn)), c.accepted)
            << c.bytes;
    }
}

TEST_F(ShellViews, TooLargeFileAsksThenRefuses) {
    Gtk::Window window;
    window.set_default_size(1600, 900);
    Gtk::Label asking("asking");
    window.add(asking);
    window.show_all();
    // The check asks only when its view is on screen, so the label must be mapped first; otherwise
    // the file would be refused without a dialog.
    ASSERT_TRUE(testing::pumpUntil([&] { return asking.get_mapped(); }));

    // Answers the dialog as a user would, once it is up.
    MaxWidthAlertDialog* seen = nullptr;
    // The timer has to be in place before the check starts, because the check then holds this
    // thread inside the main loop until the dialog is answered.
    auto poll = Glib::signal_timeout().connect(
        [&] {
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                if (auto* d = dynamic_cast<MaxWidthAlertDialog*>(w); d && d->get_visible()) {
                    seen = d;
                    EXPECT_EQ(d->get_title(), "File Too Large");
                    // The window offers 1600 - 48 = 1552, so the dialog reaches its cap.
                    EXPECT_DOUBLE_EQ(d->constraints().maxWidth, 900);
                    d->response(Gtk::RESPONSE_OK);
                    // Returning false ends the timer after one answer; returning true tries again
                    // 20 ms later.
                    return false;
                }
            }
            return true;
        },
        20);
    // Answering OK only acknowledges the message. The file is over the limit, so the result is
    // still a refusal.
    EXPECT_FALSE(runUntilComplete(confirmSyncFileSize(asking, 60'000'000, true)));
    EXPECT_NE(seen, nullptr);
    // The callback writes to a local of this test, so the timer must not outlive it if no dialog
    // ever appeared.
    poll.disconnect();
}

}  // namespace
}  // namespace kestrova::app
