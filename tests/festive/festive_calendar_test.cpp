// The festive calendar: which event a day holds and at which phase, the derived state, the
// working-line phrases and the refresh one second after local midnight.
#include "features/festive/festive_calendar.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/async/manual_timer_source.h"
#include "features/festive/festive_midnight.h"
#include "features/festive/festive_state.h"

namespace kestrova::festive {
namespace {

// Checks how a local date turns into festive state. festiveMatch() gives a day at most one event
// with its phase, deriveFestive() joins the day with preferences and friendship into a value that
// can be compared, and the phrases also depend on the hour. The midnight refresh is driven by a
// timer that the test moves by hand. This helper builds the dates, at noon unless told otherwise,
// which keeps them clear of midnight and the night hours.
FestiveDateTime at(int y, unsigned m, unsigned d, int h = 12, int mi = 0) {
    FestiveDateTime t{y, m, d};
    t.hour = h;
    t.minute = mi;
    return t;
}

TEST(FestiveCalendar, MatchTable) {
    struct Case {
        FestiveDateTime date;
        const char* event;  // nullptr: none
        FestivePhase phase;
    };
    // In a common year leap day is not moved to a neighbour: 28 February and 1 March 2025 both
    // hold nothing. Where no event is expected the phase is only filler, since the loop moves on
    // before comparing it.
    const Case cases[] = {
        {at(2026, 10, 1), "halloween", FestivePhase::peak},
        {at(2026, 10, 30), "halloween", FestivePhase::peak},
        {at(2026, 10, 31), "halloween", FestivePhase::day},
        {at(2023, 10, 13), "halloween", FestivePhase::peak},   // a Friday: row 1 wins
        {at(2027, 8, 13), "friday-13th", FestivePhase::peak},  // a Friday, not the Perseids
        {at(2026, 8, 12), "perseids", FestivePhase::peak},
        {at(2024, 12, 13), "friday-13th", FestivePhase::peak},
        {at(2024, 2, 29), "leap-day", FestivePhase::peak},
        {at(2025, 2, 28), nullptr, FestivePhase::peak},
        {at(2025, 3, 1), nullptr, FestivePhase::peak},
        {at(2026, 12, 24), "christmas", FestivePhase::peak},
        {at(2026, 12, 25), "christmas", FestivePhase::peak},
        {at(2026, 12, 26), "christmas", FestivePhase::peak},
        {at(2026, 12, 21), "winter-solstice", FestivePhase::peak},
        {at(2026, 12, 31), "new-years-eve", FestivePhase::peak},
        {at(2027, 1, 1), "new-year", FestivePhase::peak},
        {at(2026, 3, 31), nullptr, FestivePhase::peak},
        {at(2026, 4, 1), "april-fools", FestivePhase::peak},
        {at(2026, 11, 1), nullptr, FestivePhase::peak},
    };
    for (const Case& c : cases) {
        const auto match = festiveMatch(c.date);
        // Adds the day to the message of a failure in this round, which would otherwise not tell
        // which row it came from.
        SCOPED_TRACE(festiveDayKey(c.date));
        if (c.event == nullptr) {
            EXPECT_FALSE(match.has_value());
            continue;
        }
        // An ASSERT and not an EXPECT, because the lines below dereference the match.
        ASSERT_TRUE(match.has_value());
        EXPECT_EQ(match->event->id, c.event);
        EXPECT_EQ(match->phase, c.phase);
    }
    EXPECT_EQ(festiveEvents().size(), 21U);
    EXPECT_EQ(festiveEventById("halloween")->text(), "FestiveEvent(halloween)");
}

TEST(FestiveCalendar, OrdinalsAndWrappingWindows) {
    // Ordinals count from 0 and always leave room for 29 February: 31 + 28 = 59. So 1 March is 60
    // in a common year too, and a window's ends keep the same numbers from year to year.
    EXPECT_EQ((FestiveDate{1, 1}).ordinal(), 0);
    EXPECT_EQ((FestiveDate{2, 29}).ordinal(), 59);
    EXPECT_EQ((FestiveDate{3, 1}).ordinal(), 60);
    EXPECT_EQ((FestiveDate{12, 31}).ordinal(), 365);
    // The start, ordinal 364, is larger than the end, ordinal 1, so a day belongs when it is on or
    // after the start or on or before the end. 31 December (365) passes by the first test and 2
    // January (1) by the second; 3 January (2) and 29 December (363) pass neither.
    const FestiveWindow wrap{{12, 30}, {1, 2}, nullptr};
    EXPECT_TRUE(wrap.contains(at(2026, 12, 31)));
    EXPECT_TRUE(wrap.contains(at(2027, 1, 2)));
    EXPECT_FALSE(wrap.contains(at(2027, 1, 3)));
    EXPECT_FALSE(wrap.contains(at(2026, 12, 29)));
}

TEST(FestiveCalendar, DerivedStateAndEquality) {
    FestivePreferences prefs;
    prefs.fun = true;
    prefs.alwaysShowBat = true;
    // Until the preferences load the layer is off, whatever the day.
    EXPECT_EQ(deriveFestive(std::nullopt, std::nullopt, at(2026, 10, 31)), disabledFestive());
    FestivePreferences off = prefs;
    off.fun = false;
    // Full hearts, the kept bat and Halloween itself all ask for a display; the one switch has to
    // outweigh them and give the same value as the disabled state.
    const Festive disabled = deriveFestive(off, FestiveFriendshipFacts{3, 3}, at(2026, 10, 31));
    EXPECT_FALSE(disabled.isActive(kHalloween));
    EXPECT_EQ(disabled, disabledFestive());

    // The friendship still loading: the bat counts as a friend, so the kept bat shows.
    const Festive loading = deriveFestive(prefs, std::nullopt, at(2026, 10, 31));
    EXPECT_TRUE(loading.batCompanion);
    EXPECT_TRUE(loading.isActive(kHalloween, FestivePhase::day));
    EXPECT_EQ(loading.catCoat, catCoatOf(CatSkin::black));

    // Two of three bat hearts are not yet a friend, so the bat is no companion although the
    // preference asks for it. The preferences name neither skin nor colour, so the cat wears the
    // wild cat's curly coat.
    const Festive known =
        deriveFestive(prefs, FestiveFriendshipFacts{2, 3, CatSkin::curly}, at(2026, 10, 31));
    EXPECT_FALSE(known.batCompanion);
    EXPECT_FALSE(known.batFriend);
    EXPECT_EQ(known.catCoat, catCoatOf(CatSkin::curly));
    EXPECT_EQ(known.wildCatCoat, catCoatOf(CatSkin::curly));
    // With both a colour and a skin chosen, the colour wins: the result is the custom grey coat,
    // not ginger.
    FestivePreferences coloured = prefs;
    coloured.catColor = 0xFF808080;
    coloured.catSkin = CatSkin::ginger;
    EXPECT_EQ(deriveFestive(coloured, FestiveFriendshipFacts{}, at(2026, 5, 5)).catCoat,
              customCatCoat(0xFF808080));

    // Equality by value: an ordinary day followed by another is the same state.
    EXPECT_EQ(deriveFestive(prefs, FestiveFriendshipFacts{}, at(2026, 11, 2)),
              deriveFestive(prefs, FestiveFriendshipFacts{}, at(2026, 11, 3)));
    // Both days belong to Halloween but differ in phase, peak against day, so the states must not
    // compare equal.
    EXPECT_NE(deriveFestive(prefs, FestiveFriendshipFacts{}, at(2026, 10, 30)),
              deriveFestive(prefs, FestiveFriendshipFacts{}, at(2026, 10, 31)));
    EXPECT_TRUE(Festive{}.enabled);
    EXPECT_FALSE(Festive{}.eventId.has_value());
}

TEST(FestiveCalendar, WorkingPhrases) {
    const auto halloween = festiveWorkingPhrases(at(2026, 10, 31, 10));
    ASSERT_TRUE(halloween.has_value());
    EXPECT_EQ(halloween->size(), 14U);
    EXPECT_EQ(halloween->front(), "carving a thought");
    // The phrase at the front may not turn up a second time further down the list.
    EXPECT_EQ(std::count(halloween->begin(), halloween->end(), "carving a thought"), 1);
    // Three in the morning is also a night hour, but the event goes first: its 3 phrases come
    // back, not the night's 5.
    const auto christmas = festiveWorkingPhrases(at(2026, 12, 25, 3));
    ASSERT_TRUE(christmas.has_value());
    EXPECT_EQ(christmas->size(), 3U);
    // 4:59 is the last minute of the night; at 5:00 an ordinary day has no phrases left.
    const auto night = festiveWorkingPhrases(at(2026, 5, 6, 4, 59));
    ASSERT_TRUE(night.has_value());
    EXPECT_EQ(night->size(), 5U);
    EXPECT_EQ(night->front(), "burning the midnight oil");
    EXPECT_FALSE(festiveWorkingPhrases(at(2026, 5, 6, 5, 0)).has_value());
    EXPECT_EQ(festiveEventById("halloween")->phrasesFor(FestivePhase::season).size(), 8U);
}

TEST(FestiveCalendar, RefreshesOneSecondAfterLocalMidnight) {
    auto timers = std::make_shared<ManualTimerSource>();
    const FestiveDateTime start = at(2026, 12, 31, 23, 59);
    // The clock is computed from the timer source, so one advance() moves both together. With a
    // clock of its own standing still, the refresh would arm itself again from the old date. It
    // holds for the first two minutes: past 60 s it counts seconds from the next midnight.
    const FestiveClock clock = [timers, start] {
        FestiveDateTime t = start;
        const auto ms = timers->now().count();
        t.second = static_cast<int>(ms / 1000);
        // Only what the refresh needs: seconds beyond the minute roll into the next day.
        if (t.second >= 60) {
            t = festiveNextMidnight(start);
            t.second = static_cast<int>(ms / 1000 - 60);
        }
        return t;
    };
    int refreshed = 0;
    // Declared after the counter that its callback writes to by reference, so it is destroyed
    // before it.
    FestiveMidnightRefresh refresh(timers, clock, [&] { ++refreshed; });
    // From 23:59:00 it is 60 s to midnight plus the one second after it, 61'000 ms in all; this
    // stops one millisecond short.
    timers->advance(std::chrono::milliseconds(60'999));
    EXPECT_EQ(refreshed, 0);
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(clock().year, 2027);
    // Re-armed for the next midnight, a day (less the second already past) away.
    ASSERT_EQ(timers->pendingDelays().size(), 1U);
    EXPECT_EQ(timers->pendingDelays().front().count(), 86'400'000);
    // Asked at midnight exactly, the delay leads to the following midnight: 86'400 s plus the
    // extra second.
    EXPECT_EQ(FestiveMidnightRefresh::delayUntilRefresh(at(2026, 2, 28, 0, 0)), 86'401'000);
}

TEST(FestiveCalendar, ParsesTheDebugClock) {
    const auto t = parseFestiveDateTime("2026-10-31T21:00");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(*t, at(2026, 10, 31, 21, 0));
    EXPECT_TRUE(parseFestiveDateTime("2026-02-13").has_value());
    // A day the month does not have is refused, not rolled over into March.
    EXPECT_FALSE(parseFestiveDateTime("2026-02-30").has_value());
    EXPECT_FALSE(parseFestiveDateTime("yesterday").has_value());
    // Friday being 4 means the week is counted from Monday as 0.
    EXPECT_EQ(festiveWeekday(at(2026, 2, 13)), 4);  // a Friday
}

}  // namespace
}  // namespace kestrova::festive
