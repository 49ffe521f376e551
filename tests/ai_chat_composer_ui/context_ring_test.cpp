// The context ring as drawn: the used arc from the top clockwise, the track behind it, the
// threshold tick beyond the track, the 0.06 rad stub for a tiny share, nothing swept for none;
// and the badge's tier colours in both themes.
#include "composer_rig.h"
#include "features/ai/chat/widgets/ai_chat_composer_style.h"

namespace kestrova::ai::testing {
namespace {

constexpr design::Argb kUsed = 0xFFFF0000, kTrack = 0xFF00FF00, kTick = 0xFF0000FF;

unsigned at(const Glib::RefPtr<Gdk::Pixbuf>& image, double angle, double radius) {
    const double c = 56;  // 112 across, the ring 8 in from every side: radius 48
    return design::gallery::pixelAt(image,
                                    static_cast<int>(std::lround(c + radius * std::cos(angle))),
                                    static_cast<int>(std::lround(c + radius * std::sin(angle))));
}

Glib::RefPtr<Gdk::Pixbuf> draw(double fraction, std::optional<double> threshold) {
    AiContextRing ring(112);
    AiContextRingLook look;
    look.usedFraction = fraction;
    look.usedColour = kUsed;
    look.trackColour = kTrack;
    look.thresholdFraction = threshold;
    look.thresholdColour = kTick;
    ring.setLook(look);
    return design::gallery::render(ring, 112, 112);
}

TEST(ContextRingDrawing, ArcTrackAndTick) {
    if (!design::gallery::initGtk())
        GTEST_SKIP() << "no display";
    const double top = -M_PI / 2;
    auto quarter = draw(0.25, 0.85);
    EXPECT_EQ(at(quarter, top + M_PI / 4, 48), 0xFFFF0000u);         // inside the used arc
    EXPECT_EQ(at(quarter, top + M_PI, 48), 0xFF00FF00u);             // the track below
    EXPECT_EQ(at(quarter, top + 2 * M_PI * 0.85, 54), 0xFF0000FFu);  // the tick beyond the track
    const unsigned outside = at(quarter, top + 2 * M_PI * 0.5, 54);  // no tick elsewhere
    EXPECT_NE(outside, 0xFF0000FFu);
    EXPECT_NE(outside, 0xFF00FF00u);

    auto empty = draw(0, 0.85);
    EXPECT_EQ(at(empty, top + 0.2, 48), 0xFF00FF00u);  // track only
    EXPECT_EQ(at(empty, top + 2 * M_PI * 0.85, 54), 0xFF0000FFu);

    auto stub = draw(0.0001, std::nullopt);  // a tiny share still shows 0.06 rad
    EXPECT_EQ(at(stub, top + 0.03, 48), 0xFFFF0000u);
    EXPECT_EQ(at(stub, top + 0.3, 48), 0xFF00FF00u);

    auto full = draw(1, std::nullopt);
    for (const double a : {0.5, 2.0, 4.0, 5.5})
        EXPECT_EQ(at(full, top + a, 48), 0xFFFF0000u) << a;
}

TEST(ContextRingDrawing, TierColoursFollowTheTheme) {
    if (!design::gallery::initGtk())
        GTEST_SKIP() << "no display";
    struct Case {
        std::optional<AiHarnessTier> tier;
        design::Argb darkColour, lightColour;
    };
    const Case cases[] = {{AiHarnessTier::full, 0xFFC7A4FF, 0xFF7B3FC4},
                          {AiHarnessTier::standard, 0xFF8DB4FF, 0xFF2457C5},
                          {AiHarnessTier::compact, 0xFF5ED1BE, 0xFF0B7A6B}};
    for (const auto& c : cases) {
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
        EXPECT_EQ(composer_style::tierColour(c.tier), c.darkColour);
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        EXPECT_EQ(composer_style::tierColour(c.tier), c.lightColour);
    }
    EXPECT_EQ(composer_style::tierColour(std::nullopt), composer_style::muted());
}

}  // namespace
}  // namespace kestrova::ai::testing
