// The recap widgets' test bed: GTK under the virtual display, a container over a real
// preferences store and an in-memory database seeded with recap cards and metrics, a clock
// pinned to 15 March 2026 in Berlin, and helpers to find widgets and save screenshots.
#pragma once

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "../recaps/recaps_test_support.h"
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "features/recaps/providers/recap_providers.h"
#include "features/recaps/widgets/recap_sheet_barrier.h"
#include "gallery_support.h"
#include "support/wait_bound.h"

namespace kestrova::recaps::testing {

// Lets a test drive live widgets on its own thread: a window is shown, synthesized events go
// straight into GTK's event handling, and the main context is spun until the expected state
// appears. The find helpers walk the widget tree from a root or from every toplevel, so they also
// reach sheets and dialogs the test did not create. The fixture builds its store, database and
// clock before the container that is overridden with them, and tears windows down before that
// container. Cards are seeded through the repository and read back through the providers, which
// need the same main context pumped before their values arrive.
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline =
        std::chrono::steady_clock::now() + ::kestrova::test_waits::waitBound(timeout);
    // The condition is tested before anything is dispatched, so one that already holds returns
    // without running a single pending event. A condition that is never true turns the call into a
    // plain pump for the whole timeout.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        // iteration(false) does not block, so this drains whatever is ready; the 1 ms sleep then
        // keeps the wait from spinning the processor while timers and frames come due.
        while (Glib::MainContext::get_default()->iteration(false)) {
        }
        g_usleep(1000);
    }
    // Asked once more, so work finished in the last pass still counts after the deadline. The
    // condition therefore has to be harmless to evaluate repeatedly.
    return done();
}

// Every descendant of `root` (containers walked through their children).
inline void forEachWidget(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit) {
    // Parents are visited before their children, so a caller that keeps its first match gets the
    // outermost one. The child list is a snapshot of plain pointers: a visitor must not destroy
    // widgets during the walk.
    visit(root);
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            forEachWidget(*child, visit);
        }
    }
}

// Matches the whole displayed text, without markup, and returns null when no label has it. The
// walk goes on after a match; the `!found` test is what keeps the first.
inline Gtk::Label* findLabel(Gtk::Widget& root, const std::string& text) {
    Gtk::Label* found = nullptr;
    forEachWidget(root, [&](Gtk::Widget& w) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&w);
            label && !found && label->get_text() == text) {
            found = label;
        }
    });
    return found;
}

// Compares the button's label property, so a button whose content is a custom child is not found
// by the text inside that child.
inline Gtk::Button* findButton(Gtk::Widget& root, const std::string& label) {
    Gtk::Button* found = nullptr;
    forEachWidget(root, [&](Gtk::Widget& w) {
        if (auto* button = dynamic_cast<Gtk::Button*>(&w);
            button && !found && button->get_label() == label) {
            found = button;
        }
    });
    return found;
}

// The open card sheet's barrier in any window, if any.
inline ui::RecapSheetBarrier* openBarrier() {
    ui::RecapSheetBarrier* found = nullptr;
    for (auto* window : Gtk::Window::list_toplevels()) {
        forEachWidget(*window, [&](Gtk::Widget& w) {
            if (auto* barrier = dynamic_cast<ui::RecapSheetBarrier*>(&w); barrier && !found) {
                found = barrier;
            }
        });
    }
    return found;
}

// The window that shows the open recap sheet (over its barrier, or as a dialog of its own).
inline Gtk::Window* recapDialog() {
    if (auto* barrier = openBarrier()) {
        return dynamic_cast<Gtk::Window*>(barrier->get_toplevel());
    }
    for (auto* window : Gtk::Window::list_toplevels()) {
        // A hidden window stays among the toplevels until it is destroyed, so visibility is
        // checked too; hiding the dialog is enough for a wait on null to end.
        if (window->get_name() == "RecapCardDialog" && window->get_visible()) {
            return window;
        }
    }
    return nullptr;
}

// A real event, routed by GTK from the window it names as the pointer or keyboard would.
inline void dispatch(GdkEvent* event, const Glib::RefPtr<Gdk::Window>& window, bool keyboard) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* device = keyboard ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat);
    // Input events are expected to name their device, which gestures use to tell pointers apart;
    // an event made by gdk_event_new has none until it is set here.
    gdk_event_set_device(event, device);
    // The event owns a reference to its window and gdk_event_free drops it, hence the extra ref.
    // The window must exist, so the widget has to be realized first.
    event->any.window = GDK_WINDOW(g_object_ref(window->gobj()));
    // Handlers run before this returns, but idles, timers and animations they start need a later
    // pumpUntil. The event is freed afterwards, so callers must not touch it again.
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// A press and release of the first button at (x, y) of `widget`'s own window.
inline void clickAt(Gtk::Widget& widget, double x, double y) {
    int originX = 0, originY = 0;
    // Root coordinates are the window's origin plus the local point, so both describe the same
    // spot. A widget without a window of its own returns its parent's, and x and y are then
    // relative to that.
    widget.get_window()->get_origin(originX, originY);
    for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.x = x;
        event->button.y = y;
        event->button.x_root = originX + x;
        event->button.y_root = originY + y;
        event->button.button = 1;
        event->button.time = GDK_CURRENT_TIME;
        dispatch(event, widget.get_window(), false);
    }
}

// Sends only the key press, to the toplevel's window, from where GTK hands it on to the window's
// key handling and the focused widget.
inline void pressEscape(Gtk::Window& window) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.keyval = GDK_KEY_Escape;
    event->key.time = GDK_CURRENT_TIME;
    dispatch(event, window.get_window(), true);
}

// A drag with the first button through `points` (x, y in `widget`'s window, seconds apart
// as given), released at the last one.
inline void dragThrough(Gtk::Widget& widget, const std::vector<std::pair<double, double>>& points,
                        double secondsApart) {
    int originX = 0, originY = 0;
    widget.get_window()->get_origin(originX, originY);
    // Event times are in milliseconds and advance on paper only: the events are dispatched back to
    // back without sleeping. Speed measured from event times thus follows `secondsApart`, not how
    // fast the test runs. Points 40 px apart at 0.01 s give 40 px per 10 ms, or 4000 px/s.
    guint32 time = static_cast<guint32>(g_get_monotonic_time() / 1000);
    const auto fill = [&](auto& e, double x, double y) {
        e.x = x;
        e.y = y;
        e.x_root = originX + x;
        e.y_root = originY + y;
        e.time = time;
    };
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    // `points` must not be empty, as its first and last entries place the press and the release.
    fill(press->button, points.front().first, points.front().second);
    press->button.button = 1;
    dispatch(press, widget.get_window(), false);
    // The first point is sent again as a motion, one step after the press and without
    // displacement; movement begins with the second point.
    for (const auto& [x, y] : points) {
        time += static_cast<guint32>(secondsApart * 1000);
        GdkEvent* motion = gdk_event_new(GDK_MOTION_NOTIFY);
        fill(motion->motion, x, y);
        motion->motion.state = GDK_BUTTON1_MASK;
        dispatch(motion, widget.get_window(), false);
    }
    // The release carries the time and place of the last motion, so it adds no pause. To rest
    // before letting go, repeat the last point: three times at 0.08 s leaves 160 ms without
    // movement.
    GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
    fill(release->button, points.back().first, points.back().second);
    release->button.button = 1;
    release->button.state = GDK_BUTTON1_MASK;
    dispatch(release, widget.get_window(), false);
}

// A two-finger swipe on a touchpad: smooth horizontal deltas, then the fingers lift.
inline void swipe(Gtk::Widget& widget, double deltaX, int steps) {
    // Runs `steps` + 1 times: the extra event has a zero delta and the stop flag, which marks the
    // end of the swipe. With 0.5 and 5, the deltas add up to 2.5 before the stop.
    for (int i = 0; i <= steps; ++i) {
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        event->scroll.direction = GDK_SCROLL_SMOOTH;
        event->scroll.delta_x = i < steps ? deltaX : 0;
        event->scroll.is_stop = i == steps;
        event->scroll.x = 50;
        event->scroll.y = 50;
        event->scroll.time = GDK_CURRENT_TIME;
        dispatch(event, widget.get_window(), false);
    }
}

// Animations on for one scope (the test bed runs with them off, as under reduced motion).
struct WithAnimations {
    WithAnimations() { Gtk::Settings::get_default()->property_gtk_enable_animations() = true; }
    // The setting is shared by the whole process, and leaving the scope writes false rather than
    // the earlier value, so an inner scope would also end the animations of an outer one.
    ~WithAnimations() { Gtk::Settings::get_default()->property_gtk_enable_animations() = false; }
    WithAnimations(const WithAnimations&) = delete;
    WithAnimations& operator=(const WithAnimations&) = delete;
};

class RecapsUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!design::gallery::initGtk()) {
            // The skip returns from this SetUp only. A derived SetUp carries on after calling it
            // and must check `container` before using it; TearDown runs as well, which is why it
            // makes the same check.
            GTEST_SKIP() << "no display";
        }
        // The theme runtime is one instance for the process, so each test starts from dark
        // whatever mode the previous one applied.
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
        // The process id and test name keep concurrent runs apart; the removal below clears what
        // an aborted run with the same id may have left.
        folder = std::filesystem::temp_directory_path() /
                 ("kestrova-recaps-ui-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        store = std::make_shared<PreferencesStore>(folder);
        database = notes::testing::openTestDatabase();
        clock.setLocal(2026, 3, 15, 12);
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{preferencesStoreProvider.overrideWithValue(store),
                                          databaseProvider.overrideWithValue(database),
                                          recapClockProvider.overrideWithValue(clock.clock())});
        repository = container->read(recapRepositoryProvider);
    }
    void TearDown() override {
        // A sheet shown as its own dialog is not in `windows`, so clearing that list would leave
        // it on screen for the next test.
        for (auto* window : Gtk::Window::list_toplevels()) {
            if (window->get_name() == "RecapCardDialog") {
                window->hide();
            }
        }
        // Widgets such as the card sheet are built on a reference to the container, so they have
        // to go before it is disposed.
        windows.clear();
        if (container) {
            container->dispose();
        }
        container.reset();
        repository.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }

    void seedCard(RecapPeriodType type, const std::string& start, const std::string& end,
                  RecapJson stats, RecapJson highlights = RecapJson::object(),
                  std::int64_t updatedAt = 1) {
        store::CardWrite write;
        // The id is derived from type and start day, so seeding the same pair again addresses the
        // same card instead of adding a second.
        write.syncId = recapCardSyncIdFor(type, start);
        write.periodType = type;
        write.periodStartDay = start;
        write.periodEndDay = end;
        write.stats = std::move(stats);
        write.highlights = std::move(highlights);
        write.updatedAtMs = updatedAt;
        write.lastWriterDeviceId = "device-a";
        notes::testing::wait(repository->upsertCard(write));
    }

    // Yesterday's day card, February's month card and an older day card, with word metrics.
    void seedFixture() {
        // The highlight names a thought that is not seeded here, so the card has to cope with an
        // id that leads nowhere. The reading time of 540000 ms is 9 minutes.
        seedCard(RecapPeriodType::day, "2026-03-14", "2026-03-14",
                 {{"totals",
                   {{"words_added", 420},
                    {"words_deleted", 35},
                    {"checkboxes_checked", 6},
                    {"thought_created_count", 3},
                    {"read_ms", 540000},
                    {"open_count", 9},
                    {"edit_count", 14}}},
                  {"comparison", {{"pct_words_added", 12.4}, {"pct_checkboxes_checked", -3.6}}}},
                 {{"top_thought_sync_id", "missing-thought"}});
        // Last month's reading time is 0, which gives the comparison a zero baseline, and just two
        // weeks are listed, with 2700 of the month's 5200 words.
        seedCard(RecapPeriodType::month, "2026-02-01", "2026-02-28",
                 {{"totals",
                   {{"words_added", 5200},
                    {"thought_created_count", 21},
                    {"thought_archived_count", 3},
                    {"thought_deleted_count", 1},
                    {"read_ms", 7200000}}},
                  {"monthly_comparison",
                   {{"words_added", {{"current", 5200}, {"average", 4100}, {"last_month", 3900}}},
                    {"read_ms", {{"current", 7200000}, {"average", 5400000}, {"last_month", 0}}}}},
                  {"weekly_development", RecapJson::array({{{"week_start_day", "2026-02-02"},
                                                            {"week_end_day", "2026-02-08"},
                                                            {"words_added", 1800},
                                                            {"thoughts_created", 7}},
                                                           {{"week_start_day", "2026-02-09"},
                                                            {"week_end_day", "2026-02-15"},
                                                            {"words_added", 900},
                                                            {"thoughts_created", 4}}})}},
                 {{"top_river_sync_id", "river-gone"},
                  {"runner_up_river_sync_id", "river-2"},
                  {"river_competition_gap_read_ms", 150000}});
        // Has no totals at all, and is written after the newer day card, so insertion order alone
        // would not put 14 March first.
        seedCard(RecapPeriodType::day, "2026-03-10", "2026-03-10",
                 {{"totals", RecapJson::object()}});
        // Covers the two weeks up to the day before the pinned clock, spread over three thought
        // ids. The values vary without being random: day 8 gives 296, day 9 gives 333 % 300 = 33.
        for (int day = 1; day <= 14; ++day) {
            const std::string key = recapDayKey(CivilDay{2026, 3, day});
            insertMetric(*database, key, "t-" + std::to_string(day % 3), "device-a", "words_added",
                         std::to_string(day * 37 % 300));
        }
    }

    // The newest stored card of a period, read through the watched list.
    std::optional<RecapCardModel> firstCard(RecapPeriodType type) {
        // The subscription lives until the function returns, so the provider stays watched across
        // the repeated reads below.
        auto keep = container->listen(recapCardsProvider(type), [](const auto&) {});
        const auto has = [&] {
            const auto v = container->read(recapCardsProvider(type));
            // A missing value and an empty list both count as not ready. With no card of this type
            // the wait runs to its limit and the result is nullopt, so callers that dereference it
            // must have seeded one.
            return v.valueOrNull() && !v.valueOrNull()->empty();
        };
        if (!pumpUntil(has)) {
            return std::nullopt;
        }
        return container->read(recapCardsProvider(type)).valueOrNull()->front();
    }

    // The widget in a window whose content lies in an overlay, as the app's frame holds its
    // pages (so a card sheet opens over its barrier); `frame` receives that overlay.
    Gtk::Window& show(Gtk::Widget& widget, int width, int height = 800,
                      Gtk::Overlay** frame = nullptr) {
        auto window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        auto* overlay = Gtk::manage(new Gtk::Overlay());
        overlay->add(widget);
        window->add(*overlay);
        if (frame != nullptr) {
            *frame = overlay;
        }
        window->show_all();
        auto& shown = *window;
        // The reference is taken before the move empties `window`; it stays valid as the list
        // grows, because only the owning pointers are relocated.
        windows.push_back(std::move(window));
        // Before its first layout a window reports a width of 1, so sizes and event positions mean
        // something only after this wait.
        pumpUntil([&shown] { return shown.get_realized() && shown.get_width() > 1; });
        return shown;
    }
    std::filesystem::path screenshot(Gtk::Window& window, const std::string& name) {
        // Nothing ends this wait early: it gives pending layout and drawing time to settle before
        // the picture is taken.
        pumpUntil([] { return false; }, std::chrono::milliseconds(80));
        auto image = design::gallery::drawWindow(window);
        return image ? design::gallery::saveArtifact(image, name) : std::filesystem::path{};
    }
    // Counts in the database itself, not through a provider, so a view that has not been written
    // yet is not included.
    std::int64_t viewedCount() {
        return scalar(*database,
                      "SELECT COUNT(*) AS n FROM recap_cards WHERE viewed_at IS NOT NULL");
    }

    std::filesystem::path folder;
    std::shared_ptr<PreferencesStore> store;
    std::shared_ptr<db::AppDatabase> database;
    // Declared before the container, so it is destroyed after it.
    FakeClock clock;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<RecapRepository> repository;
    // Owns the shown windows, and with them their managed children. A test that makes its own
    // window can move it in here to have it destroyed in the same order.
    std::vector<std::unique_ptr<Gtk::Window>> windows;
};

}  // namespace kestrova::recaps::testing
