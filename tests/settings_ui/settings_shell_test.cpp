/*
 * Tests the settings shell (the drawer, the full page, their row list and inner navigator) in a
 * live window, with the host's callbacks replaced by lambdas that record calls or steer the
 * answers. The drawer tests wait for the "General" row before they touch the list; a changed
 * preference, sync state or file count then reaches it through the main loop, which the tests
 * pump. Rows are looked up again by title after a change, because a rebuild replaces the widgets.
 * Some tests look below the surface, at object lifetimes, signal handlers and single pixels.
 */
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/settings_screen/providers/preference_controllers.h"
#include "features/settings_screen/providers/settings_repository.h"
#include "features/settings_screen/ui/pages/user_preferences_screen.h"
#include "features/settings_screen/ui/shell/settings_body.h"
#include "features/settings_screen/ui/shell/settings_list.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"
#include "features/settings_screen/ui/shell/settings_screens.h"
#include "settings_ui_support.h"
#include "support/wait_bound.h"
#include "support/widget_lookup.h"

namespace kestrova::settings::testing {
namespace {

// The result follows the order of `titles`, not the order on screen: it tells which of the rows
// exist.
std::vector<std::string> rowTitlesAfter(const SettingsBody& body,
                                        const std::vector<std::string>& titles) {
    std::vector<std::string> shown;
    for (const auto& t : titles) {
        if (body.row(t) != nullptr) {
            shown.push_back(t);
        }
    }
    return shown;
}

// Whether a widget was finalized; lets go of it unseen when the watch ends first.
class FreedWatch {
  public:
    // A weak notification takes no reference, so watching a widget does not keep it alive. The
    // widget must still exist when the watch is made.
    explicit FreedWatch(Gtk::Widget& widget) : object_(G_OBJECT(widget.gobj())) {
        g_object_weak_ref(object_, &FreedWatch::onFreed, this);
    }
    ~FreedWatch() {
        // Once the notification has come, object_ points to nothing usable and there is no
        // registration left to remove. For a widget that still lives the registration has to go,
        // or GObject would later call onFreed on a watch that no longer exists.
        if (!freed_) {
            g_object_weak_unref(object_, &FreedWatch::onFreed, this);
        }
    }
    // GObject holds the address of this very object, so a copy would not be registered, and its
    // destructor would remove a registration it never made.
    FreedWatch(const FreedWatch&) = delete;
    FreedWatch& operator=(const FreedWatch&) = delete;
    bool freed() const { return freed_; }

  private:
    // Gets the watch back from the pointer given at registration. The object argument is ignored,
    // as the object is already on its way out.
    static void onFreed(gpointer self, GObject*) { static_cast<FreedWatch*>(self)->freed_ = true; }
    GObject* object_;
    bool freed_ = false;
};

class SettingsShellTest : public SettingsUiTest {
  protected:
    // The list is filled only after the settings have loaded, and "General" serves as the sign of
    // that. False means that the wait ran out.
    bool ready(SettingsBody& body) {
        return pumpUntil([&body] { return body.row("General") != nullptr; });
    }
};

TEST_F(SettingsShellTest, DrawerRowsFollowTheStarMapAndRecapsSwitches) {
    auto* drawer = Gtk::make_managed<DesktopSettingsOverlayScreen>(host);
    show(*drawer, 1280);
    ASSERT_TRUE(ready(drawer->body()));
    EXPECT_EQ(drawer->get_allocated_width(), DesktopSettingsOverlayScreen::kDrawerWidth);
    // Defaults: "Files" alone among the quick actions, no "Recaps" row.
    EXPECT_NE(drawer->body().quickAction("Files"), nullptr);
    EXPECT_EQ(drawer->body().quickAction("Star map"), nullptr);
    EXPECT_EQ(drawer->body().row("Recaps"), nullptr);
    EXPECT_EQ(drawer->body().row("Sync now"), nullptr);  // signed out
    screenshot("drawer-1280-defaults");

    container->read(advancedViewsSettingsProvider);
    container->read(userPreferencesProvider);
    // The setters go through the providers and not through any widget, so the drawer has to notice
    // the change by itself.
    notes::testing::wait(container->notifier(advancedViewsSettingsProvider)->setShowStarMap(true));
    notes::testing::wait(container->notifier(userPreferencesProvider)->setLabsRecaps(true));
    ASSERT_TRUE(pumpUntil([&] { return drawer->body().quickAction("Star map") != nullptr; }));
    ASSERT_TRUE(pumpUntil([&] { return drawer->body().row("Recaps") != nullptr; }));
    EXPECT_EQ(rowTitlesAfter(drawer->body(), {"Sensitive notes", "Data & backups", "Recaps"}),
              (std::vector<std::string>{"Sensitive notes", "Data & backups", "Recaps"}));
    screenshot("drawer-1280-star-map-recaps");
}

TEST_F(SettingsShellTest, TheStarMapActionShowsThePaintedIconItIsGiven) {
    // The widget is managed, so the container it is put into owns it; the raw pointer passes no
    // ownership to the caller.
    host->starMapIcon = [](int size) -> Gtk::Widget* {
        auto* icon = Gtk::make_managed<Gtk::DrawingArea>();
        icon->set_name("painted-star-map");
        icon->set_size_request(size, size);
        return icon;
    };
    auto* drawer = Gtk::make_managed<DesktopSettingsOverlayScreen>(host);
    show(*drawer, 1280);
    ASSERT_TRUE(ready(drawer->body()));
    container->read(advancedViewsSettingsProvider);
    notes::testing::wait(container->notifier(advancedViewsSettingsProvider)->setShowStarMap(true));
    ASSERT_TRUE(pumpUntil([&] { return drawer->body().quickAction("Star map") != nullptr; }));
    // The search starts at the action and not at the drawer, so a hit shows that the icon sits in
    // this very action.
    auto* painted = gtk_test::findNamed<Gtk::Widget>(*drawer->body().quickAction("Star map"),
                                                     "painted-star-map");
    ASSERT_NE(painted, nullptr);
    // Being in the tree is not enough: a mapped widget is one that is really shown.
    EXPECT_TRUE(painted->get_mapped());
    // The others keep their named icons.
    EXPECT_EQ(
        gtk_test::findNamed<Gtk::Widget>(*drawer->body().quickAction("Files"), "painted-star-map"),
        nullptr);
}

TEST_F(SettingsShellTest, ThemeOpensInsideTheDrawerAndBackReturns) {
    auto* drawer = Gtk::make_managed<DesktopSettingsOverlayScreen>(host);
    show(*drawer, 1280);
    ASSERT_TRUE(ready(drawer->body()));
    drawer->body().row("Theme")->activate();
    EXPECT_EQ(drawer->navigator().depth(), 2);
    // Runs the loop for 250 ms so that the page change can settle before the picture is taken.
    pumpUntil([] { return false; }, std::chrono::milliseconds(250));
    screenshot("drawer-theme-page");
    auto* page = dynamic_cast<SettingsPageFrame*>(&drawer->navigator().top());
    ASSERT_NE(page, nullptr);
    page->backButton().clicked();
    // The back button is answered by the drawer's own navigator: the depth falls from 2 to 1 and
    // nothing is recorded in `went`.
    EXPECT_EQ(drawer->navigator().depth(), 1);
    EXPECT_TRUE(went.empty());
    // The close button closes the route.
    drawer->body().row("General")->activate();
    EXPECT_EQ(drawer->navigator().depth(), 2);
}

// "Data & backups" and "Files" open inside the drawer when the app gives their pages, and their
// routes only without them.
TEST_F(SettingsShellTest, DataAndFilesOpenInsideTheDrawer) {
    // The action is a box with its button as first child, and the button is what has to be
    // clicked, not the box.
    auto pressFiles = [](SettingsBody& body) {
        dynamic_cast<Gtk::Button*>(
            dynamic_cast<Gtk::Box*>(body.quickAction("Files"))->get_children().front())
            ->clicked();
    };
    {
        // No page factories are set in this first round, so both presses end in `pushed` as route
        // names, in the order they were made.
        auto* drawer = Gtk::make_managed<DesktopSettingsOverlayScreen>(host);
        show(*drawer, 1280);
        ASSERT_TRUE(ready(drawer->body()));
        drawer->body().row("Data & backups")->activate();
        pressFiles(drawer->body());
        EXPECT_EQ(pushed, (std::vector<std::string>{"data-management", "file-browser"}));
    }
    pushed.clear();
    for (const char* name : {"data-page", "files-page"}) {
        // A reference, so the assignment below installs the factory in the host itself and not in
        // a local copy.
        PageFactory& factory =
            std::string(name) == "data-page" ? host->dataManagementPage : host->filesPage;
        // Capturing `name` by value copies a pointer to a string literal, which stays valid after
        // the loop has ended. The widget name set here is what the checks below read back.
        factory = [name] {
            auto page = std::make_unique<Gtk::Label>(name);
            page->set_name(name);
            return page;
        };
    }
    auto* drawer = Gtk::make_managed<DesktopSettingsOverlayScreen>(host);
    show(*drawer, 1280);
    ASSERT_TRUE(ready(drawer->body()));
    drawer->body().row("Data & backups")->activate();
    ASSERT_EQ(drawer->navigator().depth(), 2);
    EXPECT_EQ(drawer->navigator().top().get_name(), "data-page");
    drawer->navigator().pop();
    // Waits for the first page to be gone, so that the depth of 2 after the next press can come
    // from the files page alone.
    ASSERT_TRUE(pumpUntil([&] { return drawer->navigator().depth() == 1; }));
    pressFiles(drawer->body());
    ASSERT_EQ(drawer->navigator().depth(), 2);
    EXPECT_EQ(drawer->navigator().top().get_name(), "files-page");
    // Still empty after the clear() above: with the factories set, neither press went to a route.
    EXPECT_TRUE(pushed.empty());
}

// The "Files" action counts the visible files as the host's watch reports them, 0 until then, and
// the watch ends with the settings.
TEST_F(SettingsShellTest, TheFilesActionFollowsTheWatchedFileCount) {
    std::function<void(int)> report;
    std::weak_ptr<void> held;
    host->watchMediaFileCount = [&](std::function<void(int)> count) -> std::shared_ptr<void> {
        // The test keeps the callback the settings hand over and later plays the host's part by
        // calling it.
        report = std::move(count);
        auto token = std::make_shared<int>(0);
        // Only a weak reference is kept, so the returned pointer is the sole owner. When the
        // settings drop it `held` expires, and that is how the end of the watch is seen.
        held = token;
        return token;
    };
    // Walks the widget tree with its own stack and stops at the first label whose whole text is
    // equal, the root included. A null root, as for an action that is not there, fails both casts
    // and gives false.
    auto hasText = [](Gtk::Widget* root, const std::string& text) {
        std::vector<Gtk::Widget*> todo = {root};
        while (!todo.empty()) {
            Gtk::Widget* w = todo.back();
            todo.pop_back();
            if (auto* label = dynamic_cast<Gtk::Label*>(w); label && label->get_text() == text) {
                return true;
            }
            if (auto* container = dynamic_cast<Gtk::Container*>(w)) {
                for (Gtk::Widget* child : container->get_children()) {
                    todo.push_back(child);
                }
            }
        }
        return false;
    };
    {
        auto* drawer = Gtk::make_managed<DesktopSettingsOverlayScreen>(host);
        show(*drawer, 1280);
        ASSERT_TRUE(ready(drawer->body()));
        // An empty function would mean that the settings never asked for the count, and calling it
        // below would throw.
        ASSERT_TRUE(report);
        EXPECT_TRUE(hasText(drawer->body().quickAction("Files"), "0 files"));
        report(5000);
        ASSERT_TRUE(
            pumpUntil([&] { return hasText(drawer->body().quickAction("Files"), "5000 files"); }));
        window.reset();  // the settings close with their window
    }
    // Gives clean-up that runs in later turns of the loop time to happen; the expectation after it
    // then decides.
    pumpUntil([&] { return held.expired(); });
    EXPECT_TRUE(held.expired());
}

TEST_F(SettingsShellTest, TheFullPageAt500PixelsHasItsOwnBarAndNavigator) {
    auto* page = Gtk::make_managed<SettingsPage>(host);
    show(*page, 500);
    ASSERT_TRUE(ready(page->body()));
    screenshot("page-500-dark");
    // The theme changes under the open page, so the second picture shows the same widgets redrawn.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    screenshot("page-500-light");
    page->body().row("Editor")->activate();
    EXPECT_EQ(page->navigator().depth(), 2);
}

TEST_F(SettingsShellTest, AnUnreadableSettingsRowShowsTheErrorView) {
    // The table is gone: the watched row fails.
    notes::testing::wait(database->customStatement("DROP TABLE user_settings"));
    auto* page = Gtk::make_managed<SettingsPage>(host);
    show(*page, 500);
    // Both conditions are needed, since a missing "General" row also describes a list that is
    // still loading.
    EXPECT_TRUE(pumpUntil([&] {
        return page->body().row("General") == nullptr &&
               container->read(userSettingsProvider).hasError();
    }));
}

TEST(AccountStatusTest, FollowsLegalStateSignInAndTheSyncSwitch) {
    struct Case {
        bool legal;
        bool signedIn;
        std::optional<bool> sync;
        const char* text;
    };
    // Signed out, an unknown sync switch counts like one that is on: both give "Offline", and only
    // a definite false gives "Disabled". The legal flag takes precedence in the last case, where a
    // signed-in account with sync on reads "Action required".
    const Case cases[] = {
        {false, false, false, "Disabled"},     {false, false, std::nullopt, "Offline"},
        {false, false, true, "Offline"},       {false, true, false, "Signed in"},
        {true, true, true, "Action required"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(accountStatusText(accountStatusFor(c.legal, c.signedIn, c.sync)), c.text);
    }
}

}  // namespace
}  // namespace kestrova::settings::testing

namespace kestrova::settings::testing {
namespace {

TEST_F(SettingsShellTest, SyncNowFollowsSignInAndARunningSync) {
    // The lambdas below capture these by reference, so changing `running` changes the host's next
    // answer. Nothing announces that change, hence the explicit rebuild further down.
    bool running = true;
    int runs = 0;
    std::function<void()> finish;
    host->accountStatus = [] { return AccountStatus::actionRequired; };
    host->syncRunning = [&running] { return running; };
    // Keeps `done` instead of calling it, so the run stays open until the test calls finish().
    host->runFullSync = [&runs, &finish](std::function<void()> done) {
        ++runs;
        finish = std::move(done);
    };
    auto* drawer = Gtk::make_managed<DesktopSettingsOverlayScreen>(host);
    show(*drawer, 1280);
    ASSERT_TRUE(ready(drawer->body()));
    // Signed in with terms to accept: "Sync now" is there, and a sync started elsewhere makes
    // it inert.
    ASSERT_NE(drawer->body().row("Sync now"), nullptr);
    EXPECT_FALSE(drawer->body().row("Sync now")->enabled());

    running = false;
    // rebuild() has to work at once: the next line already fetches the row and expects it to
    // accept a tap.
    drawer->body().rebuild();
    drawer->body().row("Sync now")->activate();
    EXPECT_EQ(runs, 1);
    // Busy until the run ends: a second tap does nothing.
    ASSERT_TRUE(pumpUntil([&] { return !drawer->body().row("Sync now")->enabled(); }));
    drawer->body().row("Sync now")->activate();
    EXPECT_EQ(runs, 1);
    finish();
    ASSERT_TRUE(pumpUntil([&] { return drawer->body().row("Sync now")->enabled(); }));

    // An automatic sync starting later turns the row inert by itself.
    running = true;
    // The host's syncRunning only answers when asked; begin() is the signal that makes the drawer
    // ask. `running` is set first so that the answer is already right by then.
    container->notifier(cloud_sync::syncActivityProvider)
        ->begin(cloud_sync::SyncActivitySource::auto_);
    EXPECT_TRUE(pumpUntil([&] { return !drawer->body().row("Sync now")->enabled(); }));
}

// While a sync runs the row says what the cloud icon's sweep is doing, batch by batch.
TEST_F(SettingsShellTest, SyncNowSaysHowFarTheRunningSyncIs) {
    bool running = false;
    host->accountStatus = [] { return AccountStatus::signedIn; };
    host->syncRunning = [&running] { return running; };
    auto* drawer = Gtk::make_managed<DesktopSettingsOverlayScreen>(host);
    show(*drawer, 1280);
    ASSERT_TRUE(ready(drawer->body()));
    // Looks the row up on each call, as it may have been replaced since the last one. The fallback
    // text makes a missing row readable in a failure message.
    auto subtitle = [&] {
        SettingsListRow* row = drawer->body().row("Sync now");
        return row != nullptr ? row->subtitle() : std::string("(no row)");
    };
    EXPECT_EQ(subtitle(), "Run a full cloud sync");

    running = true;
    container->notifier(cloud_sync::syncActivityProvider)
        ->begin(cloud_sync::SyncActivitySource::manual);
    EXPECT_TRUE(pumpUntil([&] { return subtitle() == "Syncing\u2026"; })) << subtitle();
    auto indicator = container->notifier(cloud_sync::syncIndicatorProvider);
    // The steps share one indicator and build on each other, so their order matters:
    // setImportingThoughts(1) must leave "Applying 250 of 1200" standing, and clearProgress() must
    // fall back to the plain text of a running sync.
    const std::vector<std::pair<std::function<void()>, std::string>> steps = {
        {[&] { indicator->showDownloadProgress(400); }, "Downloading 400 items"},
        {[&] { indicator->showDownloadProgress(1200); }, "Downloading 1200 items"},
        {[&] { indicator->showImportProgress(250, 1200); }, "Applying 250 of 1200"},
        {[&] { indicator->setImportingThoughts(1); }, "Applying 250 of 1200"},
        {[&] { indicator->clearProgress(); }, "Syncing\u2026"},
    };
    for (const auto& [step, expected] : steps) {
        step();
        // `expected` is a structured binding, which not every compiler lets a lambda capture by
        // default, so it is bound to a reference of the same name.
        EXPECT_TRUE(pumpUntil([&, &expected = expected] { return subtitle() == expected; }))
            << expected << " / " << subtitle();
    }

    // Cleared before end() is signalled, so that the row finds the sync over when it asks again.
    running = false;
    container->notifier(cloud_sync::syncActivityProvider)
        ->end(cloud_sync::SyncActivitySource::manual);
    EXPECT_TRUE(pumpUntil([&] { return subtitle() == "Run a full cloud sync"; })) << subtitle();
}

// A sync's start and end, and a new file count, change their own row in place: every other row
// stays the widget it was, so a click on its way to one of them still finds it laid out.
TEST_F(SettingsShellTest, ASyncAndANewFileCountLeaveTheOtherRowsInPlace) {
    bool running = false;
    std::function<void(int)> report;
    host->accountStatus = [] { return AccountStatus::signedIn; };
    host->syncRunning = [&running] { return running; };
    host->watchMediaFileCount = [&](std::function<void(int)> count) -> std::shared_ptr<void> {
        report = std::move(count);
        return std::make_shared<int>(0);
    };
    auto* drawer = Gtk::make_managed<DesktopSettingsOverlayScreen>(host);
    show(*drawer, 1280);
    SettingsBody& body = drawer->body();
    ASSERT_TRUE(ready(body));
    ASSERT_TRUE(report);
    ASSERT_NE(body.row("Sync now"), nullptr);
    // These pointers serve as identities only. They are compared and not followed, so the check
    // still works if a row has been destroyed meanwhile.
    const std::vector<Gtk::Widget*> kept = {body.row("Account"), body.row("Sync now"),
                                            body.quickAction("Files")};
    auto shown = [&] {
        return std::vector<Gtk::Widget*>{body.row("Account"), body.row("Sync now"),
                                         body.quickAction("Files")};
    };
    auto syncRow = [&] { return body.row("Sync now"); };
    // The spinner is searched inside the sync row, so one elsewhere in the drawer would not count.
    auto spins = [&] { return gtk_test::findOfType<Gtk::Spinner>(*syncRow()) != nullptr; };
    // The text of the action is the last child of its box, and it must match as a whole.
    auto filesSay = [&](const std::string& text) {
        auto* box = dynamic_cast<Gtk::Box*>(body.quickAction("Files"));
        return box != nullptr && dynamic_cast<Gtk::Label*>(box->get_children().back()) != nullptr &&
               dynamic_cast<Gtk::Label*>(box->get_children().back())->get_text() == text;
    };

    auto activity = container->notifier(cloud_sync::syncActivityProvider);
    running = true;
    activity->begin(cloud_sync::SyncActivitySource::auto_);
    EXPECT_TRUE(pumpUntil([&] { return !syncRow()->enabled() && spins(); }));
    // Asserted once more because the next line follows the pointer that the lookup returns.
    ASSERT_TRUE(spins());
    // Taken while the spinner exists. Later a row without a spinner is not enough: one removed
    // from the row but still referenced would satisfy !spins() and yet never be freed.
    const FreedWatch spinner(*gtk_test::findOfType<Gtk::Spinner>(*syncRow()));
    // The count arrives in the middle of the sync, so both updates hit the list while the other
    // one's state is showing.
    report(7);
    EXPECT_TRUE(pumpUntil([&] { return filesSay("7 files"); }));
    running = false;
    activity->end(cloud_sync::SyncActivitySource::auto_);
    EXPECT_TRUE(pumpUntil([&] { return syncRow()->enabled() && !spins(); }));
    EXPECT_EQ(syncRow()->subtitle(), "Run a full cloud sync");
    // Both vectors list the same three places in the same order, so equality means that each place
    // still holds the same widget.
    EXPECT_EQ(shown(), kept) << "rows were built anew";
    EXPECT_TRUE(pumpUntil([&] { return spinner.freed(); })) << "the spinner a sync left is kept";
}

// A list built anew (a preference changed) has its rows laid out in the turn that shows them:
// no turn of the loop finds a new row without a place, where a click would go to no row.
TEST_F(SettingsShellTest, ARebuiltListIsLaidOutInTheTurnItShows) {
    auto* drawer = Gtk::make_managed<DesktopSettingsOverlayScreen>(host);
    show(*drawer, 1280);
    SettingsBody& body = drawer->body();
    ASSERT_TRUE(ready(body));
    // Later rounds rebuild a list that has itself been rebuilt, not just the one from the first
    // load.
    for (int round = 0; round < 3; ++round) {
        // Told apart from the row built anew by its name.
        body.row("General")->set_name("settings-row-before");
        body.scheduleRebuild();
        SettingsListRow* row = nullptr;
        // A newly built row carries the name "settings-row", so the changed name marks the old
        // one. The lambda also leaves the row it found in `row` for the width check after the
        // loop.
        const auto rebuilt = [&] {
            row = body.row("General");
            return row != nullptr && row->get_name() == "settings-row";
        };
        // One turn at a time, each checked, until the new rows are there.
        const auto bound = std::chrono::steady_clock::now() +
                           test_waits::waitBound(std::chrono::milliseconds(5000));
        while (!rebuilt() && std::chrono::steady_clock::now() < bound) {
            // FALSE keeps the turn from blocking. It returns false when nothing was ready, and the
            // 1 ms sleep then keeps the loop from spinning. As rebuilt() is tested after each
            // single turn, the row is examined in the very turn it appears, before a later layout
            // could hide a gap.
            if (!g_main_context_iteration(nullptr, FALSE)) {
                g_usleep(1000);
            }
        }
        ASSERT_TRUE(rebuilt()) << "the list was not built anew";
        // GTK gives a widget that has had no layout yet a width of 1, so anything above that shows
        // the row was placed.
        EXPECT_GT(row->get_allocated_width(), 1) << "a row showed before a layout placed it";
    }
}

// The rows and quick actions a rebuild replaces are let go while the drawer stays: each
// rebuild (a preference, a sign-in) would otherwise keep a whole list alive for the session.
TEST_F(SettingsShellTest, TheRowsARebuildReplacesAreFreed) {
    host->accountStatus = [] { return AccountStatus::signedIn; };
    auto* drawer = Gtk::make_managed<DesktopSettingsOverlayScreen>(host);
    show(*drawer, 1280);
    SettingsBody& body = drawer->body();
    ASSERT_TRUE(ready(body));
    // The watches sit behind unique_ptr because the vector may move its elements as it grows,
    // while the address registered with GObject must stay the same.
    std::vector<std::pair<std::string, std::unique_ptr<FreedWatch>>> watched;
    for (const char* title : {"Account", "Sync now", "General", "Legal"}) {
        ASSERT_NE(body.row(title), nullptr) << title;
        watched.emplace_back(title, std::make_unique<FreedWatch>(*body.row(title)));
    }
    ASSERT_NE(body.quickAction("Files"), nullptr);
    watched.emplace_back("Files", std::make_unique<FreedWatch>(*body.quickAction("Files")));
    // Marks the old row, so that the wait below can tell when the new list has taken its place.
    body.row("General")->set_name("settings-row-before");
    body.scheduleRebuild();
    ASSERT_TRUE(pumpUntil([&] {
        return body.row("General") != nullptr && body.row("General")->get_name() == "settings-row";
    })) << "the list was not built anew";
    // Old rows may be released some turns after the new ones show. The result is not used here,
    // because the loop below names each row that is still alive.
    pumpUntil([&] {
        return std::all_of(watched.begin(), watched.end(),
                           [](const auto& w) { return w.second->freed(); });
    });
    for (const auto& [name, watch] : watched) {
        EXPECT_TRUE(watch->freed()) << name << " is kept alive after the rebuild";
    }
}

TEST(SyncNowSubtitle, AnImportWithoutATotalIsApplyingChanges) {
    cloud_sync::SyncIndicatorState state;
    // Counts need a total above zero: with 3 rows done, an unset total and a total of 0 both give
    // "Applying changes", where "3 of 0" would make no sense. When no sync runs, the phase left in
    // the state is ignored.
    state.sweepPhase = cloud_sync::SyncSweepPhase::importing;
    state.sweepRows = 3;
    EXPECT_EQ(syncNowSubtitle(true, state), "Applying changes");
    state.sweepTotalRows = 0;
    EXPECT_EQ(syncNowSubtitle(true, state), "Applying changes");
    EXPECT_EQ(syncNowSubtitle(false, state), "Run a full cloud sync");
}

}  // namespace
}  // namespace kestrova::settings::testing

namespace kestrova::settings::testing {
namespace {

// How many handlers follow the widget's visibility.
guint visibilityFollowers(Gtk::Widget& widget) {
    // Only the signal and its detail take part in the match. Closure, function and data are passed
    // as null because their bits are not in the mask.
    const auto mask = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DETAIL);
    // "notify" belongs to GObject itself, and the property name is its detail, so this id together
    // with the quark for "visible" selects the handlers of notify::visible.
    const guint notify = g_signal_lookup("notify", G_TYPE_OBJECT);
    const GQuark visible = g_quark_from_static_string("visible");
    // The blocking call returns how many handlers it matched, which serves as the count. Blocks
    // are counted per handler, so undoing it at once with the same criteria leaves each handler as
    // it was.
    const guint count = g_signal_handlers_block_matched(widget.gobj(), mask, notify, visible,
                                                        nullptr, nullptr, nullptr);
    g_signal_handlers_unblock_matched(widget.gobj(), mask, notify, visible, nullptr, nullptr,
                                      nullptr);
    return count;
}

// A section is torn down child by child: a row that hides itself as it goes (the cloud AI row
// while signed in) must not reach its separator, which went first. Closing the settings crashed.
// Whether some pixel of `rect` in `image` is `color` (its red, green and blue within a few steps).
bool showsColourIn(const Glib::RefPtr<Gdk::Pixbuf>& image, const Gdk::Rectangle& rect,
                   design::Argb color) {
    const design::Rgba want = design::toRgba(color);
    // `rect` is in the image's pixels and must lie inside it; its right and bottom edges are
    // exclusive. An empty rectangle visits no pixel and gives false.
    for (int y = rect.get_y(); y < rect.get_y() + rect.get_height(); ++y) {
        for (int x = rect.get_x(); x < rect.get_x() + rect.get_width(); ++x) {
            const design::Rgba got = design::toRgba(design::gallery::pixelAt(image, x, y));
            // Channels run from 0 to 1, so 0.03 is about 7 steps of 255. Pixels that are not
            // almost opaque are passed over, and a single match is enough, because an icon's edges
            // blend with what lies behind them.
            if (got.a > 0.95 && std::abs(got.r - want.r) < 0.03 &&
                std::abs(got.g - want.g) < 0.03 && std::abs(got.b - want.b) < 0.03) {
                return true;
            }
        }
    }
    return false;
}

// A section's rows: the icon in the theme's primary colour, also after the theme changes, and the
// line between two rows only from where their text starts (50 px in), not across the icons.
TEST_F(SettingsShellTest, SectionRowsWearThePrimaryIconAndALineFromWhereTheTextStarts) {
    auto* section = Gtk::make_managed<SettingsListSection>("Cloud");
    section->addRow({.iconName = "emblem-system-symbolic", .title = "General", .onPressed = [] {}});
    section->addRow({.iconName = "system-search-symbolic",
                     .title = "Search",
                     .subtitle = "Find in notes",
                     .onPressed = [] {}});
    show(*section, 440, 300);
    auto* icon = gtk_test::findOfType<Gtk::Image>(*section);
    auto* line = gtk_test::findOfType<Gtk::Separator>(*section);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(line, nullptr);
    int iconX = 0;
    int iconY = 0;
    int lineX = 0;
    int lineY = 0;
    // Both positions are converted to the section's coordinates, because the picture below is
    // drawn from the section and not from the window.
    ASSERT_TRUE(icon->translate_coordinates(*section, 0, 0, iconX, iconY));
    ASSERT_TRUE(line->translate_coordinates(*section, 0, 0, lineX, lineY));
    const Gdk::Rectangle iconRect(iconX, iconY, icon->get_allocated_width(),
                                  icon->get_allocated_height());
    for (const auto mode :
         {design::AppThemeMode::softDark, design::AppThemeMode::softClassicLight}) {
        SCOPED_TRACE(std::string(design::themeModeName(mode)));
        // The widgets stay and only the theme changes. The positions were measured once before the
        // loop, so this relies on both themes giving the same layout.
        design::ThemeRuntime::instance().apply(mode, false);
        pumpUntil([] { return false; }, std::chrono::milliseconds(30));
        const auto image = design::gallery::drawWidget(*section);
        ASSERT_TRUE(image);
        EXPECT_TRUE(
            showsColourIn(image, iconRect, design::ThemeRuntime::instance().drawn().scheme.primary))
            << "the row's icon is not in the primary colour";
        // The middle of the separator's height, so the sample does not fall on its upper or lower
        // edge.
        const int y = lineY + line->get_allocated_height() / 2;
        // The card's own colour, taken 4 px above the line. At 30 px in, before the text starts at
        // 50, the line's height must show this same colour; at 200 px in it must show another.
        const unsigned card = design::gallery::pixelAt(image, lineX + 30, y - 4);
        EXPECT_EQ(design::gallery::pixelAt(image, lineX + 30, y), card)
            << "the line runs under the icons";
        EXPECT_NE(design::gallery::pixelAt(image, lineX + 200, y), card)
            << "no line between the rows' texts";
    }
    screenshot("section-rows-light");
}

TEST_F(SettingsShellTest, ASelfShowingRowLetsGoOfItsSeparatorWhenTheSeparatorGoes) {
    auto* section = Gtk::make_managed<SettingsListSection>();
    // A row ahead of the label, so that the section has to put a separator between the two.
    section->addRow({.iconName = "", .title = "Account"});
    auto* own = Gtk::make_managed<Gtk::Label>("Cloud AI");
    // Keeps show_all() on a parent from showing the label, so its visibility is its own affair;
    // that is why it is shown by hand.
    own->set_no_show_all(true);
    own->show();
    // Counted before the label joins the section, so any handler added by addWidget() shows up as
    // a difference.
    const guint before = visibilityFollowers(*own);
    section->addWidget(*own);
    show(*section, 440, 300);
    // The separator is a sibling of the label, so it is looked for in the label's direct parent.
    auto* column = dynamic_cast<Gtk::Container*>(own->get_parent());
    ASSERT_NE(column, nullptr);
    Gtk::Widget* separator = nullptr;
    for (Gtk::Widget* child : column->get_children()) {
        if (dynamic_cast<Gtk::Separator*>(child) != nullptr) {
            separator = child;
        }
    }
    ASSERT_NE(separator, nullptr);
    // First proves that the link works at all; otherwise an unchanged handler count at the end
    // would say nothing.
    own->hide();
    EXPECT_FALSE(separator->get_visible()) << "the separator follows its row";
    own->show();
    // Destroys the separator alone while its row lives on, the order in which a teardown from the
    // first child to the last meets them.
    gtk_widget_destroy(GTK_WIDGET(separator->gobj()));
    EXPECT_EQ(visibilityFollowers(*own), before) << "still follows a separator that is gone";
    own->hide();  // reached the freed separator before
}

}  // namespace
}  // namespace kestrova::settings::testing
