// The GTK window signals as lifecycle states (under Xvfb), and the power-state channel.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>

#include "app/root/ui/power_state_channel.h"
#include "app/root/ui/root_window_adapter.h"
#include "core/async/completer.h"
#include "root_test_support.h"
#include "support/xtest_input.h"
#include "window_integration/gtk_window_integration.h"

namespace kestrova::app::testing {
namespace {

// Emits an event signal the way GTK would deliver it; true when a handler stopped it.
template <typename Event>
bool emit(Gtk::Window& window, const char* signal, Event& event) {
    gboolean stopped = FALSE;
    g_signal_emit_by_name(window.gobj(), signal, &event, &stopped);
    return stopped != FALSE;
}

bool emitFocus(Gtk::Window& window, bool in) {
    GdkEventFocus event{};
    event.type = GDK_FOCUS_CHANGE;
    event.in = in ? 1 : 0;
    return emit(window, in ? "focus-in-event" : "focus-out-event", event);
}

TEST(RootWindowAdapter, WindowSignalsBecomeLifecycleStatesAndCloseFlushesThenQuits) {
    if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
        GTEST_SKIP() << "no display";
    }
    Gtk::Main::init_gtkmm_internals();
    RootHarness h;
    MainAppState& root = h.makeRunning();
    Gtk::Window window;
    int quits = 0;
    {
        RootWindowAdapter adapter(window, root, [&] {
            EXPECT_EQ(h.events.back(), "flushWatcher");  // flushed before quitting
            ++quits;
        });
        const int start = root.lifecycleGeneration();
        emitFocus(window, true);
        emitFocus(window, true);  // repeated: heard once
        EXPECT_EQ(root.lifecycleState(), AppLifecycleState::resumed);
        EXPECT_EQ(root.lifecycleGeneration(), start + 1);
        emitFocus(window, false);
        EXPECT_EQ(root.lifecycleState(), AppLifecycleState::inactive);

        GdkEventWindowState state{};
        state.type = GDK_WINDOW_STATE;
        state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
        state.new_window_state = GDK_WINDOW_STATE_ICONIFIED;
        emit(window, "window-state-event", state);
        EXPECT_EQ(root.lifecycleState(), AppLifecycleState::hidden);

        emitFocus(window, true);
        h.events.clear();
        GdkEventAny close{};
        close.type = GDK_DELETE;
        EXPECT_TRUE(emit(window, "delete-event", close));  // held open until flushed
        EXPECT_EQ(root.lifecycleState(), AppLifecycleState::paused);
        EXPECT_TRUE(gtk_test::pumpUntil([&] { return quits == 1; }, 3000));
        EXPECT_EQ(h.events, (std::vector<std::string>{"flushPendingRelabels", "flushWatcher"}));
        emit(window, "delete-event", close);
        EXPECT_EQ(quits, 1);
        emitFocus(window, true);  // closing: nothing more reaches the root
        EXPECT_EQ(root.lifecycleState(), AppLifecycleState::paused);
    }
    emitFocus(window, true);  // disconnected with the adapter
    EXPECT_EQ(root.lifecycleState(), AppLifecycleState::paused);
}

TEST(RootWindowAdapter, ACloseGuardThatSaysNoKeepsTheWindowAndTheNextCloseAsksAgain) {
    if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
        GTEST_SKIP() << "no display";
    }
    Gtk::Main::init_gtkmm_internals();
    RootHarness h;
    MainAppState& root = h.makeRunning();
    Gtk::Window window;
    int quits = 0;
    int asked = 0;
    bool answer = false;
    RootWindowAdapter adapter(window, root, [&] { ++quits; });
    adapter.setCloseGuard([&]() -> Task<bool> {
        ++asked;
        co_return answer;
    });
    GdkEventAny close{};
    close.type = GDK_DELETE;
    emit(window, "delete-event", close);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return asked == 1; }, 3000));
    EXPECT_EQ(quits, 0) << "kept open";
    EXPECT_FALSE(adapter.closing());
    emitFocus(window, true);  // the window is in use again
    EXPECT_EQ(root.lifecycleState(), AppLifecycleState::resumed);
    answer = true;
    emit(window, "delete-event", close);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return quits == 1; }, 3000));
    EXPECT_EQ(asked, 2);
}

// An upload that never ends (a keyring or a server that does not answer) does not hold the
// window: the close goes on after the bound, and the close guard, which waits for the notes' own
// writes, still has its say first.
TEST(RootWindowAdapter, AFlushThatNeverEndsDoesNotHoldTheQuit) {
    if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
        GTEST_SKIP() << "no display";
    }
    Gtk::Main::init_gtkmm_internals();
    RootHarness h;
    Completer<void> never;
    RootDependencies deps = h.dependencies();
    deps.sync.flushWatcher = [never] { return never.future(); };
    h.root = std::make_unique<MainAppState>(std::move(deps), RootHarness::signedInWithSync());
    h.firstFrame();
    h.timers->advance(MainAppState::kStartupChoresDelay);
    Gtk::Window window;
    int quits = 0;
    int asked = 0;
    RootWindowAdapter adapter(window, *h.root, [&] { ++quits; });
    adapter.setCloseGuard([&]() -> Task<bool> {
        ++asked;
        co_return true;
    });
    GdkEventAny close{};
    close.type = GDK_DELETE;
    emit(window, "delete-event", close);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return quits == 1; }, 10000))
        << "the quit waited on the upload";
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(never.isCompleted());
    // The upload ends at last, so the flush that waited on it finishes before the root goes.
    never.complete();
    gtk_test::pump(20);
}

TEST(RootWindowAdapter, CtrlQQuitsAfterTheFlushLikeClosingWhereverTheFocusIs) {
    if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
        GTEST_SKIP() << "no display";
    }
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "the display has no XTEST";
    }
    Gtk::Main::init_gtkmm_internals();
    RootHarness h;
    MainAppState& root = h.makeRunning();
    Gtk::Window window;
    Gtk::Entry field;  // a text field holds the keyboard, as the editor would
    window.add(field);
    window.set_default_size(300, 200);
    window.move(0, 0);
    window.show_all();
    window.present();
    // What the launcher hears of a close (it keeps the window's size and place then).
    int closes = 0;
    window.signal_delete_event().connect(
        [&closes](GdkEventAny*) {
            ++closes;
            return false;
        },
        false);
    int quits = 0;
    RootWindowAdapter adapter(window, root, [&] {
        EXPECT_EQ(h.events.back(), "flushWatcher");
        ++quits;
    });
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return field.has_focus(); }, 5000));
    gtk_test::pointerTo(GTK_WIDGET(window.gobj()), 150, 100);
    gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_q});
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return quits == 1; }, 3000));
    EXPECT_EQ(root.lifecycleState(), AppLifecycleState::paused);
    EXPECT_EQ(field.get_text(), "") << "the chord reached the field";
    EXPECT_EQ(closes, 1) << "Ctrl+Q closes the window as its × does";
    gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_q});
    EXPECT_EQ(quits, 1);  // once
}

// As the launcher builds the window: the platform's window integration hears the close first,
// and with no handler of its own it used to destroy the window at once, so neither the flush nor
// the question ever ran and the last typed words were lost. Every close (the quit key, the window
// manager's) reaches the flush and the guard, and a "Keep open" outlasts the integration's limit.
TEST(RootWindowAdapter, EveryCloseGoesThroughTheFlushAndTheGuardBesideTheWindowIntegration) {
    if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
        GTEST_SKIP() << "no display";
    }
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "the display has no XTEST";
    }
    Gtk::Main::init_gtkmm_internals();
    RootHarness h;
    MainAppState& root = h.makeRunning();
    auto* window = new Gtk::Window;  // destroyed by the close when the fault is there
    bool destroyed = false;
    g_signal_connect(window->gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer flag) {
                         *static_cast<bool*>(flag) = true;
                     }),
                     &destroyed);
    Gtk::Entry field;
    window->add(field);
    window->set_default_size(300, 200);
    window->move(0, 0);
    auto integration = std::make_shared<platform::plugin::GtkWindowIntegration>(
        GTK_WIDGET(window->gobj()),
        platform::plugin::GtkWindowIntegration::Options{std::chrono::milliseconds(200)});
    window->show_all();
    window->present();
    int quits = 0;
    int asked = 0;
    bool answer = false;
    auto adapter = std::make_unique<RootWindowAdapter>(
        *window, root, [&] { ++quits; }, integration);
    adapter->setCloseGuard([&]() -> Task<bool> {
        ++asked;
        EXPECT_EQ(h.events.back(), "flushWatcher");  // the flush ran first
        co_return answer;
    });
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return field.has_focus(); }, 5000));
    gtk_test::pointerTo(GTK_WIDGET(window->gobj()), 150, 100);
    gtk_test::keyChord({GDK_KEY_Control_L, GDK_KEY_q});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return asked == 1 || destroyed; }, 3000));
    ASSERT_FALSE(destroyed) << "the window went before the flush and the question";
    EXPECT_EQ(root.lifecycleState(), AppLifecycleState::paused);
    gtk_test::pump(400);  // past the integration's own limit for a close
    EXPECT_FALSE(destroyed) << "a window the user kept open was closed";
    EXPECT_EQ(quits, 0);

    answer = true;
    gtk_window_close(window->gobj());  // the window manager's close takes the same road
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return quits == 1 || destroyed; }, 3000));
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(asked, 2);
    adapter.reset();
    integration.reset();
    if (!destroyed) {
        delete window;
    }
}

TEST(PowerStateChannel, OnlyATrueAnswerMeansSavingPower) {
    engine::Messenger messenger;
    const auto ask = powerStateQuery(messenger);
    EXPECT_EQ(runUntilComplete(ask()), std::nullopt);  // no handler
    const std::vector<std::pair<nlohmann::json, std::optional<bool>>> answers = {
        {true, true}, {false, false}, {"yes", std::nullopt}, {nullptr, std::nullopt}};
    for (const auto& [value, expected] : answers) {
        messenger.setHandler(kPowerStateChannel,
                             [value = value](const engine::MethodCall& call, auto reply) {
                                 EXPECT_EQ(call.method, "isPowerSaving");
                                 reply->success(value);
                             });
        EXPECT_EQ(runUntilComplete(ask()), expected) << value.dump();
    }
    messenger.setHandler(kPowerStateChannel,
                         [](const engine::MethodCall&, auto reply) { reply->error("failed"); });
    EXPECT_EQ(runUntilComplete(ask()), std::nullopt);
}

}  // namespace
}  // namespace kestrova::app::testing
