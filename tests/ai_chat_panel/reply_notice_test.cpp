/*
 * Exercises the reply notice in two layers without any widgets. The host logic runs on a manual
 * clock and decides when a shown notice leaves; its exit animation is only captured, so each test
 * chooses when it ends. The controller runs against FakeOverlay and decides which notice is shown
 * and which late callbacks still count. Both layers must end in one removal, whichever of timer,
 * swipe, replacement or dismissal comes first.
 */
#include <gtest/gtest.h>

#include "core/async/manual_timer_source.h"
#include "features/ai/chat/presentation/ai_reply_notice_controller.h"
#include "panel_fakes.h"

namespace kestrova::ai {
namespace {

using namespace std::chrono_literals;
using panel_test::FakeOverlay;

// Member order matters: host is built from clock and its callbacks use the fields above it, so it
// has to stay last.
struct HostRig {
    std::shared_ptr<ManualTimerSource> clock = std::make_shared<ManualTimerSource>();
    int dismissed = 0;
    bool reduced = false;
    std::function<void()> pendingExit;
    // runExit keeps the completion callback instead of calling it, which holds the notice in its
    // leaving state until the test calls pendingExit().
    AiReplyNoticeHostLogic host{
        clock,
        {.runExit = [this](std::function<void()> done) { pendingExit = std::move(done); },
         .reducedMotion = [this] { return reduced; },
         .onDismissed = [this] { ++dismissed; }}};
};

TEST(AiReplyNoticeHost, LeavesSevenSecondsAfterThePointerGoes) {
    HostRig rig;
    rig.host.start();
    rig.host.setHovered(true);
    // Far beyond the seven seconds, so a countdown that ran on under the pointer would show up
    // here.
    rig.clock->advance(60s);
    EXPECT_FALSE(rig.host.leaving()) << "a hovered notice stays";
    rig.host.setHovered(false);
    // 6999 ms and then 1 ms pin the delay to exactly 7000 ms from the end of the hover, not from
    // start().
    rig.clock->advance(6999ms);
    EXPECT_FALSE(rig.host.leaving());
    rig.clock->advance(1ms);
    EXPECT_TRUE(rig.host.leaving());
    ASSERT_TRUE(rig.pendingExit) << "the exit runs backwards first";
    EXPECT_EQ(rig.dismissed, 0);
    rig.pendingExit();
    EXPECT_EQ(rig.dismissed, 1);
}

TEST(AiReplyNoticeHost, PressingPausesAndReleasingGivesAFreshSevenSeconds) {
    HostRig rig;
    rig.host.start();
    rig.clock->advance(5s);
    rig.host.setPressed(true);
    rig.clock->advance(10s);
    EXPECT_FALSE(rig.host.leaving());
    rig.host.setPressed(false);
    rig.host.setPressed(false);  // no real change: no second schedule
    // Eleven seconds of unpressed time have passed by now (5 + 6). Had the release continued the
    // old countdown, the notice would have left after 2 more seconds.
    rig.clock->advance(6s);
    EXPECT_FALSE(rig.host.leaving());
    rig.clock->advance(1s);
    EXPECT_TRUE(rig.host.leaving());
}

TEST(AiReplyNoticeHost, LeaveRunsOnceAndASwipeWinsOverARunningLeave) {
    HostRig rig;
    rig.host.start();
    rig.host.leave();
    rig.host.leave();
    rig.host.swipeCompleted();
    EXPECT_EQ(rig.dismissed, 1) << "the swipe removes at once";
    // Ends the animation after the swipe has already removed the notice; the count must stay at
    // one.
    rig.pendingExit();
    EXPECT_EQ(rig.dismissed, 1) << "the late end of leave removes nothing more";
    EXPECT_FALSE(rig.host.timerRunning());
}

TEST(AiReplyNoticeHost, ReducedMotionLeavesWithoutTheReverseAnimation) {
    HostRig rig;
    rig.reduced = true;
    rig.host.start();
    rig.host.leave();
    EXPECT_FALSE(rig.pendingExit);
    EXPECT_EQ(rig.dismissed, 1);
}

TEST(AiReplyNoticeControllerTest, OneNoticeAtATimeAndOldCallbacksAreHarmless) {
    auto overlay = std::make_shared<FakeOverlay>();
    AiReplyNoticeController notices(overlay);
    int opened = 0;
    notices.show({"a", "A", "body a", true}, [&] { ++opened; });
    // A copy, since the next show() erases this entry from the overlay. It keeps the old callbacks
    // callable, like an event that arrives late.
    const auto first = overlay->entries.begin()->second;
    notices.show({"b", "B", "", true}, [&] { ++opened; });
    ASSERT_NE(overlay->only(), nullptr) << "the newer notice replaces the shown one";
    EXPECT_EQ(overlay->only()->notice.conversationId, "b");
    first.onDismissed();  // a late callback of the removed entry
    EXPECT_TRUE(notices.shown());
    // The old entry's open action still runs its own callback, which is why opened is 1, but it
    // must not close notice b.
    first.onOpen();
    EXPECT_TRUE(notices.shown()) << "opening from an old entry leaves the current one";
    EXPECT_EQ(opened, 1);

    notices.dismissFor("a");
    EXPECT_TRUE(overlay->leaving.empty()) << "another conversation's notice stays";
    notices.dismissFor("b");
    EXPECT_EQ(overlay->leaving.size(), 1u) << "a mounted host leaves with its animation";
    overlay->only()->onDismissed();
    EXPECT_FALSE(notices.shown());
    EXPECT_TRUE(overlay->entries.empty());

    // leave() now returns false, so the controller has to remove the entry itself instead of
    // waiting for an onDismissed that would not come.
    overlay->mounted = false;
    notices.show({"c", "C", "", false}, {});
    notices.dismissFor("c");
    EXPECT_TRUE(overlay->entries.empty()) << "an unmounted host is removed at once";
}

TEST(AiReplyNoticeControllerTest, NoOverlayShowsNothing) {
    AiReplyNoticeController notices;
    notices.show({"a", "A", "", false}, {});
    EXPECT_FALSE(notices.shown());
}

}  // namespace
}  // namespace kestrova::ai
