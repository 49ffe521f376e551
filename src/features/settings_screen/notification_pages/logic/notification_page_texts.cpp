/*
 * Holds the decisions behind the notification and recall pages as functions over plain values,
 * apart from any widget. Stored preferences go in and card states, chip lists and clock texts come
 * out; nothing is written back here. The two choice lists are built once and shared by reference,
 * and the lead-time list also fixes what a drop-down row number means.
 */
#include "features/settings_screen/notification_pages/logic/notification_page_texts.h"

#include <algorithm>

#include <fmt/format.h>

namespace kestrova::settings {

// NotificationTypeCard fills its drop-down in this order and later uses the row number as an index
// into this same list, so the order must not change while the program runs.
const std::vector<LeadChoice>& leadTimeChoices() {
    static const std::vector<LeadChoice> choices = {
        {0, "At time"},     {5, "5 minutes"}, {10, "10 minutes"}, {15, "15 minutes"},
        {30, "30 minutes"}, {60, "1 hour"},   {120, "2 hours"},   {240, "4 hours"},
        {720, "12 hours"},  {1440, "1 day"},  {2880, "2 days"},   {4320, "3 days"},
        {5760, "4 days"},   {7200, "5 days"},
    };
    return choices;
}

const std::vector<LeadChoice>& additionalDeadlineChoices() {
    static const std::vector<LeadChoice> choices = {
        {60, "1 hour"},   {120, "2 hours"}, {240, "4 hours"}, {720, "12 hours"}, {1440, "1 day"},
        {2880, "2 days"}, {4320, "3 days"}, {5760, "4 days"}, {7200, "5 days"},
    };
    return choices;
}

// A stored 45 is no choice and shows as 0, "At time"; the stored value itself is left alone.
std::int64_t shownLeadMinutes(std::int64_t stored) {
    const auto& choices = leadTimeChoices();
    const bool known = std::any_of(choices.begin(), choices.end(),
                                   [stored](const LeadChoice& c) { return c.minutes == stored; });
    return known ? stored : 0;
}

NotificationTypeCardState typeCardState(const notifications::NotificationPreferences& p,
                                        NotificationKindCard kind) {
    NotificationTypeCardState card;
    card.disabled = !p.notificationsEnabled;
    bool kindOn = false;
    switch (kind) {
        case NotificationKindCard::event:
            card.title = "Calendar Events";
            card.description = "Notify before event start time";
            kindOn = p.eventEnabled;
            // Passed on as stored; the card maps it to a known choice with shownLeadMinutes.
            card.leadMinutes = p.eventLeadMinutes;
            break;
        case NotificationKindCard::due:
            card.title = "Deadlines";
            card.description = "Primary reminder before due date";
            kindOn = p.dueEnabled;
            card.leadMinutes = p.duePrimaryLeadMinutes;
            break;
        case NotificationKindCard::reminder:
            card.title = "Remind Me";
            card.description = "Default lead time for reminders";
            kindOn = p.reminderEnabled;
            card.leadMinutes = p.reminderLeadMinutes;
            break;
    }
    // With the master switch off the card reads as off even when its kind is enabled, but the
    // kind's own stored flag is kept for when the master returns.
    card.on = p.notificationsEnabled && kindOn;
    return card;
}

bool showsAdditionalDeadlineChips(const notifications::NotificationPreferences& p) {
    return p.notificationsEnabled && p.dueEnabled;
}

// Repeats are dropped first, keeping the first of each, so a single erase is enough to remove a
// value. {60, 1440, 60} with 1440 becomes {60}; with 120 it becomes {60, 1440, 120}.
std::vector<std::int64_t> toggledAdditionalLead(const std::vector<std::int64_t>& current,
                                                std::int64_t minutes) {
    std::vector<std::int64_t> next;
    for (std::int64_t value : current) {
        if (std::find(next.begin(), next.end(), value) == next.end()) {
            next.push_back(value);
        }
    }
    const auto found = std::find(next.begin(), next.end(), minutes);
    if (found != next.end()) {
        next.erase(found);
    } else {
        next.push_back(minutes);
    }
    return next;
}

recall::RecallPreferences recallPageFallback() {
    // 690 minutes are 11 * 60 + 30.
    return recall::RecallPreferences{.dailySpecificRecallEnabled = true,
                                     .dailySpecificRecallTimeMinutes = 690,
                                     .includeArchivedThoughts = false};
}

std::string formatRecallTime(std::int64_t minutes, bool use24HourClock) {
    // A stored time outside the day is shown as the time it will be used as.
    const recall::RecallTimeOfDay t =
        recall::RecallPreferences{.dailySpecificRecallTimeMinutes =
                                      recall::clampRecallTimeMinutes(minutes)}
            .timeOfDay();
    if (use24HourClock) {
        return fmt::format("{:02}:{:02}", t.hour, t.minute);
    }
    // Hours 0 and 12 both leave 0 and are written as 12: minute 5 of the day is "12:05 AM" and
    // minute 750 is "12:30 PM".
    const int halfDayHour = t.hour % 12 == 0 ? 12 : t.hour % 12;
    return fmt::format("{}:{:02} {}", halfDayHour, t.minute, t.hour < 12 ? "AM" : "PM");
}

std::int64_t pickedRecallMinutes(int hour, int minute) {
    // 7:05 gives 7 * 60 + 5 = 425.
    return recall::clampRecallTimeMinutes(static_cast<std::int64_t>(hour) * 60 + minute);
}

}  // namespace kestrova::settings
