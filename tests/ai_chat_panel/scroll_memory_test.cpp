/*
 * Covers remembering and restoring the scroll position of conversations. AiChatScrollOffsets is
 * the store keyed by conversation; AiChatScrollMemory moves a scroller to the stored place,
 * follows the end when there is none, and writes back what the user scrolls to. FakeScroller
 * reports its own jumps as changes, and Frames holds the scheduled work, so a result appears only
 * after frames.run().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/ai/chat/coordination/ai_chat_scroll_offsets.h"
#include "panel_fakes.h"

namespace kestrova::ai {
namespace {

struct FakeScroller : AiChatScrollPosition {
    bool known = true;
    double at = 0;
    double max = 1000;
    bool dragging = false;
    AiChatScrollMemory* memory = nullptr;
    bool hasExtents() const override { return known; }
    double offset() const override { return at; }
    double maxExtent() const override { return max; }
    // Clamps like a real scroll area, so a jump to 5000 with 1000 of content lands at 1000. The
    // restore tests rely on that shortfall.
    void jumpTo(double to) override {
        at = std::clamp(to, 0.0, max);
        if (memory) {
            memory->offsetChanged();  // own jumps report like any change
        }
    }
    bool userScrolling() const override { return dragging; }
    // The start of the gesture is reported before the change, so the memory can tell the user's
    // movement from its own jump. Needs memory to be set, which ScrollRig::open() does.
    void userScroll(double to) {
        at = to;
        memory->userScrollStarted();
        memory->offsetChanged();
    }
};

struct ScrollRig {
    std::shared_ptr<AiChatScrollOffsets> offsets = std::make_shared<AiChatScrollOffsets>();
    FakeScroller scroller;
    panel_test::Frames frames;
    // The returned object works on this rig's scroller and frames, so it must go before the rig.
    // Each call makes the scroller report to the newest memory.
    std::unique_ptr<AiChatScrollMemory> open(std::optional<std::string> id) {
        auto m = std::make_unique<AiChatScrollMemory>(offsets, scroller, frames.scheduler(), id);
        scroller.memory = m.get();
        return m;
    }
};

TEST(AiChatScrollOffsetsTest, RememberIgnoresSubPixelAndBadValues) {
    AiChatScrollOffsets offsets;
    // Ids are trimmed, so " c " and "c" share one entry. The next value differs by only 0.4 and
    // leaves 100 in place.
    offsets.remember(" c ", 100);
    offsets.remember("c", 100.4);
    EXPECT_EQ(offsets.offsetOf("c"), 100);
    offsets.remember("c", -5);
    EXPECT_EQ(offsets.offsetOf("c"), 0);
    // Values that are not finite and ids that are blank or absent are ignored, which leaves the
    // earlier 0 as the only entry.
    offsets.remember("c", std::numeric_limits<double>::quiet_NaN());
    offsets.remember("c", INFINITY);
    offsets.remember("  ", 40);
    offsets.remember(std::nullopt, 40);
    EXPECT_EQ(offsets.offsets(), (AiChatScrollOffsets::Offsets{{"c", 0}}));
    offsets.forget("c ");
    EXPECT_TRUE(offsets.offsets().empty());
}

TEST(AiChatScrollMemoryTest, AtTheEndFollowsAndLeavesNoEntry) {
    ScrollRig rig;
    rig.scroller.at = 990;
    rig.offsets->remember("c", 500);
    auto memory = rig.open("d");
    rig.frames.run();
    EXPECT_EQ(rig.scroller.at, 1000) << "no entry opens at the end";
    rig.scroller.max = 1400;  // a reply grows
    memory->metricsChanged();
    rig.frames.run();
    EXPECT_EQ(rig.scroller.at, 1400);
    // 1400 - 1380 = 20, which still counts as being at the end, so no offset is stored and the
    // chat will open at its end next time.
    rig.scroller.userScroll(1380);  // within 24 of the end
    rig.frames.run();
    EXPECT_FALSE(rig.offsets->offsetOf("d"));

    rig.scroller.userScroll(300);
    rig.frames.run();
    EXPECT_EQ(rig.offsets->offsetOf("d"), 300);
    memory->setConversation("c");
    rig.frames.run();
    EXPECT_EQ(rig.scroller.at, 500) << "another conversation opens where it was left";
    EXPECT_FALSE(memory->followsEnd());
}

TEST(AiChatScrollMemoryTest, RestoreWaitsForContentForTwentyFramesThenGivesUp) {
    ScrollRig rig;
    rig.offsets->remember("c", 5000);
    // The first frame finds no extents yet. It still uses up one of the twenty attempts.
    rig.scroller.known = false;
    auto memory = rig.open("c");
    EXPECT_EQ(memory->initialOffset(), 5000);
    rig.frames.run();
    rig.scroller.known = true;
    for (int frame = 0; frame < 30 && memory->restoring(); ++frame) {
        // Content grows by 100 before each frame. With one attempt already spent, 19 remain: 1000
        // + 19 * 100 = 2900, where the last jump was clamped.
        rig.scroller.max += 100;
        rig.frames.run();
    }
    EXPECT_FALSE(memory->restoring());
    EXPECT_EQ(rig.scroller.at, 2900) << "the end of the content at the last attempt";
    rig.scroller.max = 9000;
    memory->metricsChanged();
    rig.frames.run();
    EXPECT_EQ(rig.scroller.at, 2900) << "and it does not follow further growth";
}

TEST(AiChatScrollMemoryTest, TheUserTakesOverARestore) {
    ScrollRig rig;
    rig.offsets->remember("c", 5000);
    auto memory = rig.open("c");
    // Happens before any frame has run, so the scheduled restore is still waiting and must give
    // way instead of jumping to 5000.
    rig.scroller.userScroll(200);
    rig.frames.run();
    EXPECT_FALSE(memory->restoring());
    EXPECT_EQ(rig.scroller.at, 200);
    EXPECT_EQ(rig.offsets->offsetOf("c"), 200);
}

TEST(AiChatScrollMemoryTest, TopStaysTopAndANewChatNeverWrites) {
    ScrollRig rig;
    // A stored 0 is a real position. It must open at the top, unlike a missing entry, which opens
    // at the end.
    rig.offsets->remember("top", 0);
    rig.scroller.at = 700;
    auto memory = rig.open("x");
    memory->setConversation("top");
    rig.frames.run();
    EXPECT_EQ(rig.scroller.at, 0);
    memory->setConversation(std::nullopt);
    rig.scroller.userScroll(100);
    rig.frames.run();
    // Destroyed before the check, so anything written on the way out would be caught too.
    memory.reset();
    EXPECT_EQ(rig.offsets->offsets(), (AiChatScrollOffsets::Offsets{{"top", 0}}));
}

}  // namespace
}  // namespace kestrova::ai
