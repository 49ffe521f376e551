// The bat as companion without drawing: the year kept in the preferences, the session that a
// long absence ends, and the companion's choice between dozing off and moving perch.
#include "features/festive/bat_companion.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/prefs/preferences_store.h"

namespace kestrova::festive {
namespace {

// Checks three small pieces that decide how the companion bat behaves. The fixture gives each
// preferences test a new temporary folder with its own store, so a year written through one
// BatCompanionYear can be read back by another, and no test sees the keys of the one before it.
// The session and act tests need no store. They pass times and rolls in as plain numbers, so their
// outcomes are repeatable.
class BatCompanionPrefs : public ::testing::Test {
  protected:
    BatCompanionPrefs() {
        std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("batcomp-XXXXXX", nullptr),
                                                     &g_free);
        folder = dir.get();
        prefs = std::make_shared<PreferencesStore>(folder);
    }
    // The store is released before its folder is deleted, so no file is removed under a store the
    // fixture still holds.
    ~BatCompanionPrefs() override {
        prefs.reset();
        std::filesystem::remove_all(folder);
    }
    // Without an event the phase keeps its default; with one it is set to season, so the tests
    // below vary only the event's id.
    static Festive during(std::optional<std::string> event) {
        Festive f;
        if (event) {
            f.eventId = std::move(event);
            f.phase = FestivePhase::season;
        }
        return f;
    }

    std::filesystem::path folder;
    std::shared_ptr<PreferencesStore> prefs;
};

TEST_F(BatCompanionPrefs, TheYearIsStoredAndRemovedAndCountsOnlyThatYearDuringABatEvent) {
    BatCompanionYear year(prefs);
    EXPECT_FALSE(year.load());
    year.set(2026);
    EXPECT_EQ(prefs->getInt(kBatCompanionKey), 2026);

    // A second holder over the same store has nothing in memory, so a successful load() shows that
    // set() wrote the year through.
    BatCompanionYear reloaded(prefs);
    ASSERT_TRUE(reloaded.load());
    EXPECT_TRUE(reloaded.isCompanion(during("halloween"), 2026));
    EXPECT_FALSE(reloaded.isCompanion(during("halloween"), 2027));  // last year's companion
    EXPECT_FALSE(reloaded.isCompanion(during(std::nullopt), 2026));
    EXPECT_FALSE(reloaded.isCompanion(during("christmas"), 2026));  // the bat is not its visitor

    reloaded.set(std::nullopt);
    EXPECT_FALSE(prefs->containsKey(kBatCompanionKey));
    EXPECT_FALSE(reloaded.isCompanion(during("halloween"), 2026));
}

TEST_F(BatCompanionPrefs, AStoredValueThatIsNotAnIntegerMeansNoCompanion) {
    // Each lambda overwrites the same key with another type, so no clean-up is needed between
    // rounds. The text "2026" is the hardest case: a lenient reader would turn it into the very
    // year asked for.
    for (const auto& set :
         std::vector<std::function<void()>>{[&] { prefs->setString(kBatCompanionKey, "2026"); },
                                            [&] { prefs->setDouble(kBatCompanionKey, 2026.5); },
                                            [&] { prefs->setBool(kBatCompanionKey, true); }}) {
        set();
        BatCompanionYear year(prefs);
        EXPECT_FALSE(year.load());
        EXPECT_FALSE(year.isCompanion(during("halloween"), 2026));
    }
}

TEST(BatSessionTest, ThirtyMinutesAwayStartsANewSessionAndLessDoesNot) {
    struct Case {
        std::int64_t awayMs;
        bool fresh;
    };
    // The middle case shows which pause counts: pauses fall at 1000 and 1000 + gap / 2, the return
    // at 1000 + gap. Measured from the second pause only half the gap would have passed and the
    // session would go on.
    for (const Case c : {Case{kBatSessionGapMs - 1, false}, Case{kBatSessionGapMs, true},
                         Case{3 * kBatSessionGapMs, true}}) {
        BatSession s;
        s.visited = true;
        // A roll of false is still a roll. The check below asks whether a value is present, so a
        // session that goes on must keep even a refusal.
        s.visitRoll = false;
        s.paused(1000);
        s.paused(1000 + c.awayMs / 2);  // a second pause keeps the first time
        EXPECT_EQ(s.resumed(1000 + c.awayMs), c.fresh) << c.awayMs;
        EXPECT_EQ(s.visited, !c.fresh);
        EXPECT_EQ(s.visitRoll.has_value(), !c.fresh);
    }
    // A return without a pause before it changes nothing; short absences do not add up.
    BatSession s;
    s.visited = true;
    EXPECT_FALSE(s.resumed(kBatSessionGapMs * 10));
    // Both absences last one millisecond less than the gap. If the first pause time of 0 outlived
    // its return, the second return would measure 2 * gap - 1 and end the session.
    s.paused(0);
    s.resumed(kBatSessionGapMs - 1);
    s.paused(kBatSessionGapMs);
    EXPECT_FALSE(s.resumed(2 * kBatSessionGapMs - 1));
    EXPECT_TRUE(s.visited);
}

TEST(BatCompanionActTest, MovesOnlyOnALowRollWithAnotherPerchAndTheUserIdle) {
    struct Case {
        bool busy;
        std::size_t others;
        double roll;
        BatCompanionAct act;
    };
    // 0.29 and 0.3 mark the limit, which itself no longer moves the bat. The last two cases use
    // 0.0, the roll most in favour of a move, so the missing perch or the busy user alone decides.
    for (const Case c : {Case{false, 1, 0.29, BatCompanionAct::move},
                         Case{false, 1, 0.3, BatCompanionAct::toggleSleep},
                         Case{false, 0, 0.0, BatCompanionAct::toggleSleep},
                         Case{true, 3, 0.0, BatCompanionAct::toggleSleep}}) {
        EXPECT_EQ(batCompanionAct(c.busy, c.others, c.roll), c.act)
            << c.busy << " " << c.others << " " << c.roll;
    }
}

}  // namespace
}  // namespace kestrova::festive
