/*
 * Checks the functions behind the notification and recall settings pages, mostly with tables of
 * inputs and expected results. Stored preferences go in, and labels, card states, chip lists and
 * clock texts come out. Values that a control cannot show are included on purpose, because stored
 * minutes may lie outside the offered choices or outside the day. Each test builds its own
 * preferences or lists, so none depends on another having run.
 */
#include "features/settings_screen/notification_pages/logic/notification_page_texts.h"

#include <gtest/gtest.h>

namespace kestrova::settings {
namespace {

using notifications::NotificationPreferences;

TEST(NotificationPageTexts, LeadChoicesInOrderWithTheirLabels) {
    std::vector<std::pair<std::int64_t, std::string>> lead;
    for (const LeadChoice& c : leadTimeChoices()) {
        lead.emplace_back(c.minutes, c.label);
    }
    const std::vector<std::pair<std::int64_t, std::string>> expectedLead = {
        {0, "At time"},     {5, "5 minutes"}, {10, "10 minutes"}, {15, "15 minutes"},
        {30, "30 minutes"}, {60, "1 hour"},   {120, "2 hours"},   {240, "4 hours"},
        {720, "12 hours"},  {1440, "1 day"},  {2880, "2 days"},   {4320, "3 days"},
        {5760, "4 days"},   {7200, "5 days"}};
    // Comparing whole lists makes a missing, extra or reordered choice fail, not just a wrong
    // label.
    EXPECT_EQ(lead, expectedLead);
    std::vector<std::int64_t> additional;
    for (const LeadChoice& c : additionalDeadlineChoices()) {
        additional.push_back(c.minutes);
    }
    // These are the lead choices from one hour up: "At time" and the steps below an hour are not
    // offered as additional reminders.
    EXPECT_EQ(additional,
              (std::vector<std::int64_t>{60, 120, 240, 720, 1440, 2880, 4320, 5760, 7200}));
    EXPECT_EQ(additionalDeadlineChoices().front().label, "1 hour");
    EXPECT_EQ(additionalDeadlineChoices().back().label, "5 days");
}

TEST(NotificationPageTexts, DropDownShowsAtTimeForALeadThatIsNoChoice) {
    // A value between two choices is not rounded to the nearer one: 45 lies between 30 and 60 and
    // shows 0. 7201 is one minute past the last choice and does the same.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
        {45, 0}, {-5, 0}, {0, 0}, {1440, 1440}, {7200, 7200}, {7201, 0}, {30, 30}};
    for (const auto& [stored, shown] : cases) {
        EXPECT_EQ(shownLeadMinutes(stored), shown) << stored;
    }
}

TEST(NotificationPageTexts, TypeCardsFollowTheMasterSwitchAndKeepTheirOwnValues) {
    NotificationPreferences p;
    p.eventEnabled = true;
    p.dueEnabled = false;
    p.reminderEnabled = true;
    // 45 is no choice in the drop-down, yet the card has to report it as stored. Falling back to
    // "At time" is the work of shownLeadMinutes.
    p.eventLeadMinutes = 45;
    p.duePrimaryLeadMinutes = 120;
    p.reminderLeadMinutes = 0;

    struct Case {
        NotificationKindCard kind;
        const char* title;
        const char* description;
        bool onWithMaster;
        std::int64_t lead;
    };
    const Case cases[] = {
        {NotificationKindCard::event, "Calendar Events", "Notify before event start time", true,
         45},
        {NotificationKindCard::due, "Deadlines", "Primary reminder before due date", false, 120},
        {NotificationKindCard::reminder, "Remind Me", "Default lead time for reminders", true, 0},
    };
    // Only the master switch changes between the two rounds, so the second shows the same stored
    // values with everything switched off.
    for (const bool master : {true, false}) {
        p.notificationsEnabled = master;
        for (const Case& c : cases) {
            const NotificationTypeCardState card = typeCardState(p, c.kind);
            EXPECT_EQ(card.title, c.title);
            EXPECT_EQ(card.description, c.description);
            EXPECT_EQ(card.on, master && c.onWithMaster) << c.title;
            // Only the master switch disables a card. With it on, Deadlines is off but not
            // disabled, so it can still be switched on.
            EXPECT_EQ(card.disabled, !master) << c.title;
            EXPECT_EQ(card.leadMinutes, c.lead) << c.title;
            // A card whose switch is off keeps its drop-down, but it takes no input.
            EXPECT_EQ(card.leadEditable(), master && c.onWithMaster) << c.title;
        }
    }
    // The stored per-kind switches are untouched by the master switch.
    EXPECT_TRUE(p.eventEnabled);
    EXPECT_FALSE(p.dueEnabled);
}

TEST(NotificationPageTexts, AdditionalChipsShowOnlyWithMasterAndDeadlinesOn) {
    NotificationPreferences p;
    const std::tuple<bool, bool, bool> cases[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& [master, due, shows] : cases) {
        p.notificationsEnabled = master;
        p.dueEnabled = due;
        // The two flags print as digits: a failure marked 10 means master on, deadlines off.
        EXPECT_EQ(showsAdditionalDeadlineChips(p), shows) << master << due;
    }
}

TEST(NotificationPageTexts, ChipsToggleAsAnOrderedSet) {
    // "1 day" then "1 hour" keeps the order of the taps.
    auto list = toggledAdditionalLead({}, 1440);
    list = toggledAdditionalLead(list, 60);
    EXPECT_EQ(list, (std::vector<std::int64_t>{1440, 60}));
    EXPECT_EQ(toggledAdditionalLead(list, 1440), (std::vector<std::int64_t>{60}));
    // A synced list with a repeat loses the repeat, not the other values.
    EXPECT_EQ(toggledAdditionalLead({60, 240, 60}, 720), (std::vector<std::int64_t>{60, 240, 720}));
    // Switching a value off removes every copy. If only the first 60 went, {240, 60} would remain
    // and the chip would still be on.
    EXPECT_EQ(toggledAdditionalLead({60, 240, 60}, 60), (std::vector<std::int64_t>{240}));
}

TEST(NotificationPageTexts, RecallTimeOnBothClocks) {
    struct Case {
        std::int64_t minutes;
        const char* twelve;
        const char* twentyFour;
    };
    // Minutes 0 and 720 leave hour 0 on a 12-hour clock and must read 12. Only the 24-hour form
    // pads the hour: 65 is "1:05 AM" but "01:05". Values outside the day are clamped, not wrapped:
    // 1500 shows the last minute instead of 1:00 AM, and -5 shows midnight instead of 11:55 PM.
    const Case cases[] = {
        {690, "11:30 AM", "11:30"}, {0, "12:00 AM", "00:00"},    {720, "12:00 PM", "12:00"},
        {779, "12:59 PM", "12:59"}, {1439, "11:59 PM", "23:59"}, {65, "1:05 AM", "01:05"},
        {780, "1:00 PM", "13:00"},  {1500, "11:59 PM", "23:59"}, {-5, "12:00 AM", "00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRecallTime(c.minutes, false), c.twelve) << c.minutes;
        EXPECT_EQ(formatRecallTime(c.minutes, true), c.twentyFour) << c.minutes;
    }
}

TEST(NotificationPageTexts, PickedTimeStaysWithinTheDay) {
    EXPECT_EQ(pickedRecallMinutes(23, 59), 1439);
    EXPECT_EQ(pickedRecallMinutes(0, 0), 0);
    EXPECT_EQ(pickedRecallMinutes(11, 30), 690);
    // 24:30 would be minute 1470 and is held at 1439, the last minute of the day; an hour of -1 is
    // held at 0.
    EXPECT_EQ(pickedRecallMinutes(24, 30), 1439);
    EXPECT_EQ(pickedRecallMinutes(-1, 0), 0);
    const recall::RecallPreferences fallback = recallPageFallback();
    EXPECT_TRUE(fallback.dailySpecificRecallEnabled);
    // 690 is 11 * 60 + 30, so the fallback time is 11:30 in the morning.
    EXPECT_EQ(fallback.dailySpecificRecallTimeMinutes, 690);
    EXPECT_FALSE(fallback.includeArchivedThoughts);
}

}  // namespace
}  // namespace kestrova::settings
