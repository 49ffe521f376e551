// The insight backlight's colours and phase.
#include "features/home_screen/logic/insight_backlight.h"

#include <gtest/gtest.h>

namespace kestrova::home {
namespace {

design::ColorScheme scheme(bool dark) {
    design::ColorScheme s;
    s.brightness = dark ? design::Brightness::dark : design::Brightness::light;
    s.outline = 0xFF808080;
    s.primary = 0xFF3366CC;
    s.onSurface = dark ? 0xFFFFFFFF : 0xFF101010;
    return s;
}

TEST(InsightBacklight, ColoursFollowTheFolderAndTheNotesKinds) {
    design::AppSemanticColors semantic;
    semantic.noteColor = 0xFF4488CC;
    semantic.taskColor = 0xFF44CC88;
    semantic.eventColor = 0xFF4488CC;  // the same as the note colour: not repeated
    db::Thought blank;
    // At Home without text or kinds: the outline colour faint, strong, faint.
    EXPECT_EQ(insightBacklightColors(blank, {}, scheme(true), semantic),
              (std::vector<design::Argb>{0x38808080, 0xE6808080, 0x38808080}));

    db::Thought note;
    note.title = "Plan";
    note.isTask = true;
    note.startDate = DateTime::utcFrom(2026, 3, 2, 10, 0);
    note.riverId = 7;
    db::River folder;
    folder.id = 7;
    folder.colorValue = 0xFFAA0000;
    const auto dark = insightBacklightColors(note, {folder}, scheme(true), semantic);
    EXPECT_EQ(dark, (std::vector<design::Argb>{0xE6AA0000, 0xE64488CC, 0xE644CC88}));
    // A folder that is not in the list shows the primary colour.
    EXPECT_EQ(insightBacklightColors(note, {}, scheme(true), semantic).front(), 0xE63366CC);
    // Light themes deepen the kind colours and keep them mostly opaque.
    const auto light = insightBacklightColors(note, {folder}, scheme(false), semantic);
    ASSERT_EQ(light.size(), 3u);
    EXPECT_EQ(design::alphaOf(light[1]), 240);
    EXPECT_LE(design::toHsl(light[1]).lightness, 0.43);
}

TEST(InsightBacklight, PhaseTurnsOncePerTurnAndRestsUnderReducedMotion) {
    EXPECT_DOUBLE_EQ(insightBacklightPhase(0, false), 0);
    EXPECT_DOUBLE_EQ(insightBacklightPhase(900, false), 0.25);
    EXPECT_DOUBLE_EQ(insightBacklightPhase(3600 + 1800, false), 0.5);
    EXPECT_DOUBLE_EQ(insightBacklightPhase(900, true), 0.5);
}

}  // namespace
}  // namespace kestrova::home
