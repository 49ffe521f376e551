// The landed-text highlight: which blocks it binds to and the arrival wave's moments.
#include <gtest/gtest.h>

#include "document/conversions.h"
#include "features/thought_editor/ai/ai_landed_text_style.h"

namespace kestrova::thought_editor {
namespace {

// Checks which document blocks get a landed-text look and how that look changes over time. The
// landed-text record reads a microsecond count through a callback, so a test moves time by writing
// clock.micros. The document tests parse a small markdown note, record landed texts for thought 7,
// and ask a new phase to bind or style the note. The wave function is also called directly with an
// elapsed time.
struct LandedClock {
    std::int64_t micros = 0;
};

class LandedStyleTest : public ::testing::Test {
  protected:
    // The callbacks read dark and reduced when called, so changing a field also affects a phase
    // already built. The intensity stub gives 1.0 until a reveal has started and 0.0 afterwards.
    AiLandedTextStylePhase phase() {
        return AiLandedTextStylePhase(
            landed, {.openThoughtId = [] { return std::int64_t{7}; },
                     .dark = [this] { return dark; },
                     .reducedMotion = [this] { return reduced; },
                     .spotlightIntensity = [](std::optional<double> revealed, bool,
                                              double) { return revealed ? 0.0 : 1.0; }});
    }
    LandedClock clock;
    ai::AiLandedText landed{[this] { return clock.micros; }};
    bool dark = true;
    bool reduced = false;
};

TEST_F(LandedStyleTest, BindsByTextToUnclaimedTextBlocksInOrder) {
    const Document doc = markdownToDocument("Same\n\nOther\n\nSame");
    // Outer spaces don't count in the match. The two equal texts claim the first and third blocks
    // in turn, and Missing claims none.
    landed.recordApplied(7, {{true, " Same "}, {true, "Same"}, {true, "Missing"}});
    landed.recordApplied(8, {{true, "Other"}});
    const auto bound = phase().bind(doc, landed.blocksFor(7));
    ASSERT_EQ(bound.size(), 2U);
    // The bound value is the index of the landed entry: entry 1 finds block 0 already claimed and
    // goes on to block 2.
    EXPECT_EQ(bound.at(doc.at(0)->id), 0U);
    EXPECT_EQ(bound.at(doc.at(2)->id), 1U);
    EXPECT_FALSE(bound.contains(doc.at(1)->id));
}

TEST_F(LandedStyleTest, ArrivalWaveMoments) {
    const AiBaseTextStyle base{0xFF102030, 1};
    struct Case {
        const char* name;
        std::optional<double> elapsed;
        bool dark;
        bool reduced;
        bool keepsStyle;
        // 0 asks for a fully transparent colour without shadows, -1 for a partly visible one with
        // two shadows.
        double alpha;  // of the text colour, when restyled
    };
    const Case cases[] = {
        {"not arrived: invisible", std::nullopt, true, false, false, 0},
        {"waiting for its rank", -10, false, false, false, 0},
        {"fading in", 210, true, false, false, -1},
        {"settled after 3.5 s", 3500, true, false, true, 0},
        {"reduced motion keeps the style", 100, false, true, true, 0},
        {"reduced motion before arrival still hides", std::nullopt, false, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto look = aiArrivalWave(c.elapsed, c.dark, c.reduced, base);
        // An empty result means the block keeps its own style.
        ASSERT_EQ(look.has_value(), !c.keepsStyle);
        if (look && c.alpha >= 0) {
            EXPECT_EQ(design::alphaOf(look->color), 0);
            EXPECT_TRUE(look->shadows.empty());
        }
        if (look && c.alpha < 0) {
            EXPECT_GT(design::alphaOf(look->color), 0);
            EXPECT_LT(design::alphaOf(look->color), 255);
            EXPECT_EQ(look->shadows.size(), 2U);
        }
    }
    // Without a colour of its own the text waves towards the theme's ink.
    const auto settled = aiArrivalWave(3499, false, false, {});
    ASSERT_TRUE(settled);
    EXPECT_NEAR(design::redOf(settled->color), design::redOf(0xFF1E2430), 2);
}

TEST_F(LandedStyleTest, RanksStaggerBlocksThatArrivedTogether) {
    const Document doc = markdownToDocument("One\n\nTwo");
    landed.recordApplied(7, {{true, "One"}, {true, "Two"}});
    landed.stampArrival(7);
    clock.micros = 50'000;  // 50 ms: the first is fading in, the second waits its 70 ms
    const auto looks = phase().style(doc, {});
    ASSERT_EQ(looks.size(), 2U);
    EXPECT_GT(design::alphaOf(looks.at(doc.at(0)->id).color), 0);
    EXPECT_EQ(design::alphaOf(looks.at(doc.at(1)->id).color), 0);
    clock.micros = 4'000'000;
    // At 4 s even the second block, 70 ms late, is 3.93 s into its wave and past the 3.5 s end.
    EXPECT_TRUE(phase().style(doc, {}).empty());
}

TEST_F(LandedStyleTest, RevealGlowFollowsTheSpotlight) {
    const Document doc = markdownToDocument("Jumped here");
    landed.recordTyped(7, doc.at(0)->id, "Jumped here");
    EXPECT_EQ(phase().style(doc, {}).at(doc.at(0)->id).shadows.size(), 2U);
    // Once the reveal starts, the stub's intensity is 0 and the whole look goes, not just its
    // shadows.
    landed.startReveal(7);
    EXPECT_TRUE(phase().style(doc, {}).empty());
}

}  // namespace
}  // namespace kestrova::thought_editor
