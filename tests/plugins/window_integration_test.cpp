// Window events mapped to the lifecycle, the size and full screen, and the deferred close, on a
// real window under the virtual display. The display has no window manager, so focus and
// iconify arrive as the toolkit events a window manager would cause.
#include "plugin_test_support.h"
#include "window_integration/gtk_window_integration.h"
#include "window_integration/lifecycle_tracker.h"

#include <vector>

namespace kestrova::platform::plugin {
namespace {

using S = AppLifecycleState;
using States = std::vector<AppLifecycleState>;

// update() returns the states passed on the way from the last one to the one the facts now call
// for, so a jump is given step by step: from resumed, iconifying gives inactive and then hidden.
TEST(LifecycleTracker, ChangesPassThroughEveryStateBetween) {
    LifecycleTracker tracker;
    WindowFacts facts;
    EXPECT_EQ(tracker.update(facts), States{}) << "nothing before the window is shown";
    EXPECT_EQ(tracker.state(), std::nullopt);

    struct Step {
        void (*change)(WindowFacts&);
        States expected;
    };
    // One set of facts is changed row after row, so the order of the rows counts. Losing focus
    // while iconified gives nothing, as hidden stays hidden; that is why the restore then stops at
    // inactive. When the window is mapped again, the focus was never cleared, so the way back runs
    // through inactive to resumed.
    const Step steps[] = {
        {[](WindowFacts& f) { f.shownOnce = f.mapped = true; }, {S::inactive}},
        {[](WindowFacts& f) { f.focused = true; }, {S::resumed}},
        {[](WindowFacts& f) { f.iconified = true; }, {S::inactive, S::hidden}},
        {[](WindowFacts& f) { f.focused = false; }, {}},
        {[](WindowFacts& f) { f.iconified = false; }, {S::inactive}},
        {[](WindowFacts& f) { f.focused = true; }, {S::resumed}},
        {[](WindowFacts& f) { f.mapped = false; }, {S::inactive, S::hidden}},
        {[](WindowFacts& f) { f.mapped = true; }, {S::inactive, S::resumed}},
        {[](WindowFacts& f) { f.closing = true; }, {S::inactive, S::hidden, S::paused}},
        {[](WindowFacts& f) { f.destroyed = true; }, {S::detached}},
        {[](WindowFacts& f) { f = WindowFacts{true, true, false, true, false, false}; }, {}},
    };
    for (const auto& step : steps) {
        step.change(facts);
        EXPECT_EQ(tracker.update(facts), step.expected);
    }
    EXPECT_EQ(tracker.state(), S::detached) << "nothing leaves detached";
}

// Gives each test a toplevel window holding an event box as the view. A test calls start() to make
// the integration and then show(); focus() and windowState() need show() first, since they use the
// window's GDK window, which exists only once it is realized.
class WindowIntegrationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KESTROVA_REQUIRE_DISPLAY();
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        g_object_ref(window);  // kept past destroy so the test can look at it
        gtk_window_move(GTK_WINDOW(window), 0, 0);
        gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
        g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer flag) {
                             *static_cast<bool*>(flag) = true;
                         }),
                         &windowDestroyed);
        view = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(window), view);
    }
    void TearDown() override {
        integration.reset();
        // Still null when SetUp ended before making the window, as TearDown runs then too.
        if (window) {
            if (!destroyed())
                gtk_widget_destroy(window);
            // Gives back the reference taken in SetUp, which is what keeps the pointer usable
            // after a close has destroyed the window.
            g_object_unref(window);
        }
    }

    void start(GtkWindowIntegration::Options options = {}) {
        integration = std::make_unique<GtkWindowIntegration>(view, options);
        // Kept in a member because a subscription that is reset stops the calls; seen then lists
        // the states in the order reported.
        subscription = integration->onLifecycleChanged([this](S s) { seen.push_back(s); });
    }
    void show() {
        gtk_widget_show_all(window);
        ASSERT_TRUE(test::runUntil([this] { return gtk_widget_get_mapped(window); }));
        test::pump(std::chrono::milliseconds(50));
    }
    void focus(bool in) {
        GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
        // gdk_event_free releases the event's window, so the event must own a reference; without
        // it the window would lose one of its own.
        event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        event->focus_change.send_event = TRUE;
        event->focus_change.in = in;
        // Delivered before the call returns, so a test can read the lifecycle right after focus().
        gtk_widget_send_focus_change(window, event);
        gdk_event_free(event);
    }
    // `changed` names the bits that differ and `now` is the whole new state: ICONIFIED with
    // ICONIFIED iconifies, ICONIFIED with 0 restores.
    void windowState(GdkWindowState changed, GdkWindowState now) {
        GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
        event->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        event->window_state.send_event = TRUE;
        event->window_state.changed_mask = changed;
        event->window_state.new_window_state = now;
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    bool destroyed() const { return windowDestroyed; }

    GtkWidget* window = nullptr;
    GtkWidget* view = nullptr;
    bool windowDestroyed = false;
    std::unique_ptr<GtkWindowIntegration> integration;
    Subscription subscription;
    States seen;
};

TEST_F(WindowIntegrationTest, FocusIconifyAndRestoreMapOntoTheLifecycle) {
    start();
    EXPECT_EQ(integration->lifecycleState(), std::nullopt) << "not shown yet";
    show();
    focus(true);
    EXPECT_EQ(integration->lifecycleState(), S::resumed);
    focus(false);
    EXPECT_EQ(integration->lifecycleState(), S::inactive);
    focus(true);
    seen.clear();

    windowState(GDK_WINDOW_STATE_ICONIFIED, GDK_WINDOW_STATE_ICONIFIED);
    // Comes after the iconify, when the state is already hidden, so it must add nothing to seen.
    focus(false);
    EXPECT_EQ(seen, (States{S::inactive, S::hidden}));
    windowState(GDK_WINDOW_STATE_ICONIFIED, GdkWindowState(0));
    focus(true);
    EXPECT_EQ(seen, (States{S::inactive, S::hidden, S::inactive, S::resumed}));

    seen.clear();
    // Hiding unmaps the window at once, so no pumping is needed before the check.
    gtk_widget_hide(window);
    EXPECT_EQ(seen, (States{S::inactive, S::hidden})) << "a hidden window is hidden";
}

TEST_F(WindowIntegrationTest, FindsTheWindowOnceTheViewIsPutIntoOne) {
    // The container holds the view's only reference, so removing it would free the view; this one
    // keeps it alive until the window takes it again.
    g_object_ref(view);
    gtk_container_remove(GTK_CONTAINER(window), view);
    start();
    EXPECT_EQ(integration->window(), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_object_unref(view);
    EXPECT_EQ(integration->window(), GTK_WINDOW(window));
    show();
    EXPECT_TRUE(integration->lifecycleState().has_value());
}

TEST_F(WindowIntegrationTest, ReportsSizeAndFullScreen) {
    start();
    std::vector<WindowSize> sizes;
    std::vector<bool> fullscreen;
    // s1 and s2 are declared after the vectors their callbacks write to, so they are destroyed
    // before them.
    auto s1 = integration->onWindowSizeChanged([&](WindowSize s) { sizes.push_back(s); });
    auto s2 = integration->onFullscreenChanged([&](bool f) { fullscreen.push_back(f); });
    integration->setFullscreen(true);  // before the window is shown, it starts full screen
    show();
    EXPECT_TRUE(integration->isFullscreen());
    EXPECT_EQ(fullscreen, std::vector<bool>{true});

    windowState(GDK_WINDOW_STATE_FULLSCREEN, GdkWindowState(0));
    EXPECT_FALSE(integration->isFullscreen());
    EXPECT_EQ(fullscreen, (std::vector<bool>{true, false}));

    gtk_window_resize(GTK_WINDOW(window), 420, 260);
    // The resize goes through the X server and returns before it takes effect, hence the wait;
    // only the last size is compared, as others may be reported before it.
    ASSERT_TRUE(test::runUntil([&] { return integration->windowSize() == WindowSize{420, 260}; }));
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), (WindowSize{420, 260}));
}

TEST_F(WindowIntegrationTest, CloseWaitsForEveryHandlerThenDestroysTheWindow) {
    start();
    show();
    focus(true);
    // The handlers only store their callbacks, so the test decides when each one answers.
    std::vector<std::function<void()>> dones;
    int unsubscribedCalls = 0;
    auto h1 = integration->addCloseHandler([&](auto done) { dones.push_back(done); });
    auto h2 = integration->addCloseHandler([&](auto done) { dones.push_back(done); });
    auto gone = integration->addCloseHandler([&](auto) { ++unsubscribedCalls; });
    // A handler that has unsubscribed must be neither called nor waited for.
    gone.reset();
    seen.clear();

    integration->requestClose();
    ASSERT_TRUE(test::runUntil([&] { return dones.size() == 2; }));
    EXPECT_EQ(seen, (States{S::inactive, S::hidden, S::paused}));
    integration->requestClose();  // a second request while closing changes nothing
    test::pump(std::chrono::milliseconds(50));
    EXPECT_EQ(dones.size(), 2u);
    EXPECT_EQ(unsubscribedCalls, 0);

    dones[0]();
    dones[0]();  // a handler answering twice still counts once
    test::pump(std::chrono::milliseconds(50));
    // Were the second call counted, two answers would be in and the window gone, though the second
    // handler has not answered.
    EXPECT_FALSE(destroyed());
    dones[1]();
    ASSERT_TRUE(test::runUntil([&] { return destroyed(); }));
    EXPECT_EQ(integration->lifecycleState(), S::detached);
    EXPECT_EQ(seen.back(), S::detached);
}

TEST_F(WindowIntegrationTest, CloseGoesAfterTheTimeLimitWhenAHandlerNeverAnswers) {
    start({std::chrono::milliseconds(150)});
    show();
    // h has to stay in scope: without a registered handler the close would not wait at all.
    auto h = integration->addCloseHandler([](auto) {});
    integration->requestClose();
    // 60 ms lies inside the limit of 150 ms, so the close is still waiting: paused, but not
    // destroyed.
    test::pump(std::chrono::milliseconds(60));
    EXPECT_EQ(integration->lifecycleState(), S::paused);
    EXPECT_FALSE(destroyed());
    ASSERT_TRUE(test::runUntil([&] { return destroyed(); }, std::chrono::seconds(2)));
    EXPECT_EQ(integration->lifecycleState(), S::detached);
}

// A handler that asks the user first takes the close over: the window stays past the time limit,
// the lifecycle comes back from paused, and the next close asks the handler again.
TEST_F(WindowIntegrationTest, KeepOpenEndsTheCloseWithoutClosing) {
    start({std::chrono::milliseconds(100)});
    show();
    focus(true);
    int asked = 0;
    std::function<void()> late;
    auto h = integration->addCloseHandler([&](auto done) {
        ++asked;
        late = done;
        integration->keepOpen();
    });
    integration->requestClose();
    ASSERT_TRUE(test::runUntil([&] { return asked == 1; }));
    // Well past the limit of 100 ms, so a timer left running would have destroyed the window by
    // now.
    test::pump(std::chrono::milliseconds(250));
    EXPECT_FALSE(destroyed()) << "the time limit ran out on a close that was given up";
    EXPECT_NE(integration->lifecycleState(), S::paused);
    late();  // an answer to the close given up closes nothing
    test::pump(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed());

    integration->requestClose();
    // A second call shows that giving up the close really ended it, since a request made during a
    // close is ignored.
    ASSERT_TRUE(test::runUntil([&] { return asked == 2; }));
    EXPECT_FALSE(destroyed());
}

TEST_F(WindowIntegrationTest, CloseWithoutHandlersGoesAtOnce) {
    start();
    show();
    integration->requestClose();
    ASSERT_TRUE(test::runUntil([&] { return destroyed(); }));
    EXPECT_EQ(integration->lifecycleState(), S::detached);
}

// The application keeps its window through its own delete handler (it flushes, may ask, then
// quits): with no close handler here, the plug-in leaves the close to it. It destroyed the window
// at once, and the application's close never ran.
TEST_F(WindowIntegrationTest, CloseWithoutHandlersIsLeftToTheWindowsOwnHandlers) {
    start();
    show();
    int heard = 0;
    // Returning TRUE from delete-event stops GTK's default, which would destroy the window.
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer n) {
                         ++*static_cast<int*>(n);
                         return TRUE;  // kept: the application closes it later
                     }),
                     &heard);
    integration->requestClose();
    ASSERT_TRUE(test::runUntil([&] { return heard == 1; }));
    test::pump(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed());
    EXPECT_NE(integration->lifecycleState(), S::detached);
    // A destroy that did not come through requestClose must still end the lifecycle.
    gtk_widget_destroy(window);
    EXPECT_EQ(integration->lifecycleState(), S::detached);
}

}  // namespace
}  // namespace kestrova::platform::plugin
