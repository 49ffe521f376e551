// A picture's controls: the action list and its divider, double taps, the preview's drag to close
// and its zoom and pan limits.
#include <gtest/gtest.h>

#include "features/thought_editor/media/image_controls.h"

namespace kestrova::media {
namespace {

std::vector<std::string> labels(const std::vector<ImageAction>& actions) {
    std::vector<std::string> out;
    for (const auto& a : actions) {
        out.push_back(a.label);
    }
    return out;
}

// The two flags come first in the initializer, hasDisplaySource and then hasSourceUrl, and the
// handlers follow in a fixed order. Swapping two entries would still compile, so the expected
// labels are what pin the order down.
TEST(ImageActions, OrderAndWhatEachBlockOffers) {
    auto noop = [] {};
    ImageActionHandlers image{true, false, noop, noop, noop, nullptr, noop};
    EXPECT_EQ(labels(imageActions(image)),
              (std::vector<std::string>{"Copy", "View", "Add source", "Delete"}));
    image.hasSourceUrl = true;
    image.hasDisplaySource = false;  // not on this device: nothing to copy or view
    EXPECT_EQ(labels(imageActions(image)), (std::vector<std::string>{"Source", "Delete"}));
    // The sixth entry is the only handler that differs from the set above: null there leaves
    // "Ungroup" out, and a callable brings it in between "Source" and "Delete".
    ImageActionHandlers cell{true, true, noop, noop, noop, noop, noop};
    const auto actions = imageActions(cell);
    EXPECT_EQ(labels(actions),
              (std::vector<std::string>{"Copy", "View", "Source", "Ungroup", "Delete"}));
    EXPECT_TRUE(actions.back().destructive);
    EXPECT_TRUE(dividerBefore(actions, actions.size() - 1));
    EXPECT_FALSE(dividerBefore(actions, 0));
    // A destructive action first gets no divider.
    const auto onlyDelete = imageActions({false, false, nullptr, nullptr, nullptr, nullptr, noop});
    EXPECT_FALSE(dividerBefore(onlyDelete, 0));
}

TEST(ImageActions, NarrowBlocksShowIconsOnly) {
    // The flag raises the width at which labels appear from 340 to 440. Both limits are exclusive
    // for the compact form: 339 is compact and 340 is not.
    EXPECT_TRUE(compactImageActionBar(339, false));
    EXPECT_FALSE(compactImageActionBar(340, false));
    EXPECT_TRUE(compactImageActionBar(439, true));
    EXPECT_FALSE(compactImageActionBar(440, true));
}

TEST(GripShine, SweepsFromBeforeTheBarToPastItsEndAndFadesAtBothEnds) {
    const GripShine start = gripShine(0, 40);
    EXPECT_NEAR(start.strength, 0, 1e-12);
    // For a bar of 40 the band's end runs from -36 to 40 + 36 = 76, a path of 112, so half-way it
    // stands at -36 + 56 = 20.
    EXPECT_DOUBLE_EQ(start.bandEnd, -36);
    const GripShine middle = gripShine(0.5, 40);
    EXPECT_DOUBLE_EQ(middle.strength, 1);
    EXPECT_DOUBLE_EQ(middle.bandEnd, 20);
    const GripShine end = gripShine(1, 40);
    EXPECT_NEAR(end.strength, 0, 1e-12);
    EXPECT_DOUBLE_EQ(end.bandEnd, 76);
    EXPECT_DOUBLE_EQ(gripShine(7, 40).bandEnd, 76) << "held within its run";
}

TEST(DoubleTap, SameKeyWithin300Milliseconds) {
    DoubleTapDetector taps;
    EXPECT_FALSE(taps.registerTap(std::nullopt, 0));
    // Times are in microseconds, so this tap comes exactly 300 ms after the first and still
    // counts: the limit is inclusive.
    EXPECT_TRUE(taps.registerTap(std::nullopt, 300'000));
    EXPECT_FALSE(taps.registerTap(std::nullopt, 350'000)) << "a third tap starts a new count";
    // The tap at 350'000 opened a new count, and 700'000 is 350 ms after it. A late tap returns
    // false like a first one.
    EXPECT_FALSE(taps.registerTap(std::nullopt, 700'000)) << "too late";
    DoubleTapDetector cells;
    EXPECT_FALSE(cells.registerTap(0, 0));
    EXPECT_FALSE(cells.registerTap(1, 100'000)) << "another cell is a single tap";
    // The tap on cell 1 at 100'000 did not pair with cell 0 but was remembered under its own key,
    // so this one, 100 ms later, completes a pair.
    EXPECT_TRUE(cells.registerTap(1, 200'000));
}

TEST(PreviewDismiss, DownOnlyFromRestAndClosesPastTheLimitOrOnAFlick) {
    PreviewDismissDrag drag;
    drag.update(-50, 800);
    EXPECT_EQ(drag.offset(), 0) << "an upward drag at rest does nothing";
    drag.update(100, 800);
    // Once the picture has left rest an upward move is taken off the offset: 100 - 30 = 70. From
    // rest the same kind of move was ignored, so the offset does not go negative.
    drag.update(-30, 800);
    EXPECT_EQ(drag.offset(), 70);
    EXPECT_DOUBLE_EQ(drag.backdropOpacity(800), 0.72 - 70.0 / 800);
    // Ending the drag also puts the offset back to 0, which is why the next drag below starts from
    // rest with the same object.
    EXPECT_FALSE(drag.end(200)) << "a slow short drag springs back";
    EXPECT_EQ(drag.offset(), 0);
    drag.update(20, 800);
    EXPECT_TRUE(drag.end(1200)) << "a fast flick closes even when short";
    PreviewDismissDrag far;
    // These two drags bracket the distance limit with no speed to help: 141 closes and exactly 140
    // does not.
    far.update(141, 800);
    EXPECT_TRUE(far.end(0));
    PreviewDismissDrag exact;
    exact.update(140, 800);
    EXPECT_FALSE(exact.end(0));
    PreviewDismissDrag deep;
    deep.update(5000, 800);
    EXPECT_EQ(deep.offset(), 800);
    // The offset is held to the view's height, and the fade has its own cap of 0.4. Without that
    // cap 800 / 800 would take a whole 1 from 0.72 and leave a negative opacity.
    EXPECT_DOUBLE_EQ(deep.backdropOpacity(800), 0.72 - 0.4);
}

TEST(PreviewZoomAndPan, ScaleLimitsAndPanStaysOverThePicture) {
    PreviewZoom zoom;
    // The arguments are the factor, the point, the picture's size and the view's size. Halving
    // from 1 leaves the scale at 1, its lower limit.
    zoom.zoomAbout(0.5, 0, 0, 400, 300, 800, 600);
    EXPECT_EQ(zoom.scale(), 1);
    zoom.panBy(100, 100, 400, 300, 800, 600);
    EXPECT_EQ(zoom.panX(), 0) << "a picture smaller than the view stays centred";
    zoom.zoomAbout(10, 0, 0, 400, 300, 800, 600);
    EXPECT_EQ(zoom.scale(), 5);
    zoom.panBy(5000, -5000, 400, 300, 800, 600);
    // At scale 5 the 400 x 300 picture measures 2000 x 1500. Half of what overhangs the 800 x 600
    // view is the furthest it may move: 600 sideways and 450 up or down.
    EXPECT_EQ(zoom.panX(), (2000 - 800) / 2.0);
    EXPECT_EQ(zoom.panY(), -(1500 - 600) / 2.0);
    // Zooming about a point keeps that point under the pointer.
    PreviewZoom about;
    about.zoomAbout(2, 100, 0, 800, 600, 800, 600);
    // The point is measured from the view's centre. What lay at 100 moves out to 200 at scale 2,
    // so the pan must be 100 - 200 = -100 to bring it back, well within the limit of (1600 - 800)
    // / 2 = 400.
    EXPECT_EQ(about.panX(), -100);
    about.zoomAbout(0.5, 100, 0, 800, 600, 800, 600);
    EXPECT_EQ(about.scale(), 1);
    EXPECT_EQ(about.panX(), 0);
}

}  // namespace
}  // namespace kestrova::media

namespace kestrova::media {
namespace {

TEST(EasedValue, EasesOutFromWhereItStandsAndJumpsWhenAsked) {
    EasedValue v(5, 120);
    EXPECT_EQ(v.valueAt(0), 5);
    // The duration is given in milliseconds and the clock in microseconds, so this run from 5 to 6
    // ends at 1'120'000.
    v.setTarget(6, 1'000'000);
    EXPECT_TRUE(v.runningAt(1'000'000));
    EXPECT_DOUBLE_EQ(v.valueAt(1'000'000), 5);
    // Ease-out: past the straight line half-way through.
    EXPECT_GT(v.valueAt(1'060'000), 5.5);
    EXPECT_LT(v.valueAt(1'060'000), 6);
    EXPECT_DOUBLE_EQ(v.valueAt(1'120'000), 6);
    EXPECT_FALSE(v.runningAt(1'120'000));

    // Turned back half-way: it starts from the value shown then, not from the old target.
    v.setTarget(5, 2'000'000);
    const double midway = v.valueAt(2'060'000);
    // The second target arrives 60 ms into a 120 ms run. The new run gets its full duration from
    // that moment and ends at 2'180'000; starting from the old target instead would make the value
    // jump.
    v.setTarget(6, 2'060'000);
    EXPECT_DOUBLE_EQ(v.valueAt(2'060'000), midway);
    EXPECT_DOUBLE_EQ(v.valueAt(2'180'000), 6);

    // With the last argument false the value takes its target at once, and no run is left for a
    // caller to wait on.
    v.setTarget(0, 3'000'000, false);
    EXPECT_EQ(v.valueAt(3'000'000), 0);
    EXPECT_FALSE(v.runningAt(3'000'000));
    v.setTarget(0, 3'100'000);  // already there: nothing runs
    EXPECT_FALSE(v.runningAt(3'100'000));
}

}  // namespace
}  // namespace kestrova::media
