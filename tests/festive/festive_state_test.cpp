// The festive state as the note rows read it: the event a title names, phases, and the cursed
// note and cobwebs that only count while Halloween is on.
#include "features/festive/festive_state.h"

#include <gtest/gtest.h>

namespace kestrova::festive {
namespace {

TEST(FestiveState, OnlyATitleThatIsExactlyTheKeywordNamesAnEvent) {
    const struct {
        const char* title;
        std::optional<std::string> event;
    } cases[] = {
        {"Halloween", "halloween"},
        {"  hAlLoWeEn \n", "halloween"},
        {"Halloween party", std::nullopt},
        {"Christmas", std::nullopt},  // only Halloween has a keyword
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(festiveEventForTitle(c.title), c.event) << c.title;
    }
    EXPECT_EQ(festiveMarkLabel("halloween"), "Halloween note");
    EXPECT_EQ(festiveMarkLabel("christmas"), "Christmas note");
    EXPECT_EQ(festiveMarkLabel("unknown-day"), "unknown-day note");
}

TEST(FestiveState, IsActiveComparesTheEventAndThePhase) {
    const Festive none;
    EXPECT_FALSE(none.isActive(kHalloween));
    const Festive peak{true, "halloween", FestivePhase::peak};
    EXPECT_TRUE(peak.isActive(kHalloween));
    EXPECT_TRUE(peak.isActive(kHalloween, FestivePhase::peak));
    EXPECT_FALSE(peak.isActive(kHalloween, FestivePhase::day));
    EXPECT_FALSE(peak.isActive("christmas"));
    EXPECT_TRUE(
        (Festive{true, "halloween", FestivePhase::day}).isActive(kHalloween, FestivePhase::peak));
}

TEST(FestiveState, RowsSeeTheCurseAndCobwebsOnlyDuringHalloween) {
    const auto levels = std::make_shared<const std::map<std::int64_t, int>>(
        std::map<std::int64_t, int>{{7, 2}, {9, 3}});
    const FestiveRowMarks halloween =
        festiveRowMarks({true, "halloween", FestivePhase::peak}, 7, levels);
    EXPECT_EQ(halloween.eventId, "halloween");
    EXPECT_TRUE(halloween.cursed(7));
    EXPECT_FALSE(halloween.cursed(9));
    EXPECT_EQ(halloween.cobwebLevel(9), 3);
    EXPECT_EQ(halloween.cobwebLevel(8), 0);

    // Another event still marks the notes its title names, but nothing is cursed or webbed.
    const FestiveRowMarks christmas =
        festiveRowMarks({true, "christmas", FestivePhase::peak}, 7, levels);
    EXPECT_EQ(christmas.eventId, "christmas");
    EXPECT_FALSE(christmas.cursed(7));
    EXPECT_EQ(christmas.cobwebLevel(9), 0);

    // The fun layer switched off shows nothing at all.
    const FestiveRowMarks off = festiveRowMarks({false, "halloween", FestivePhase::day}, 7, levels);
    EXPECT_FALSE(off.eventId);
    EXPECT_FALSE(off.cursed(7));
    EXPECT_EQ(off.cobwebLevel(9), 0);

    // No levels known yet: level 0.
    EXPECT_EQ(festiveRowMarks({true, "halloween", FestivePhase::peak}, std::nullopt, nullptr)
                  .cobwebLevel(9),
              0);
}

}  // namespace
}  // namespace kestrova::festive
