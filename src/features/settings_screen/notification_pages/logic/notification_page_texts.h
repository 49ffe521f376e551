// The rules of the Notifications and Specific recall pages that hold no widget: the lead-time
// choices and their labels, what a type card shows under the master switch, the additional
// deadline chips as an ordered set, and the recall time as the desktop's clock writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "features/notifications/models/notification_preferences.h"
#include "features/recall/models/recall_preferences.h"

namespace kestrova::settings {

struct LeadChoice {
    std::int64_t minutes = 0;
    std::string label;
};

// 0 "At time" … 7200 "5 days", in the drop-down's order.
const std::vector<LeadChoice>& leadTimeChoices();
// 60 "1 hour" … 7200 "5 days", in the chips' order.
const std::vector<LeadChoice>& additionalDeadlineChoices();

// The entry a drop-down shows: the stored minutes when they are a choice, otherwise "At time".
std::int64_t shownLeadMinutes(std::int64_t stored);

enum class NotificationKindCard { event, due, reminder };

// What a type card shows for the stored preferences.
struct NotificationTypeCardState {
    std::string title;
    std::string description;
    bool on = false;        // the kind's switch, off while the master switch is off
    bool disabled = false;  // the master switch is off
    std::int64_t leadMinutes = 0;
    // The drop-down takes input only on an enabled card whose switch is on.
    bool leadEditable() const { return !disabled && on; }
};
NotificationTypeCardState typeCardState(const notifications::NotificationPreferences& p,
                                        NotificationKindCard kind);

// The chips show only while the master switch and the deadlines are both on.
bool showsAdditionalDeadlineChips(const notifications::NotificationPreferences& p);
// A tapped chip: removed when it was in the list, otherwise added at the end; each value once.
std::vector<std::int64_t> toggledAdditionalLead(const std::vector<std::int64_t>& current,
                                                std::int64_t minutes);

// What the recall page shows while the controller has no value: on, 11:30, archived excluded.
recall::RecallPreferences recallPageFallback();
// "11:30 AM" / "12:00 AM" on a 12-hour clock, "11:30" / "00:00" on a 24-hour clock.
std::string formatRecallTime(std::int64_t minutes, bool use24HourClock);
// A picked time as minutes after midnight, kept within the day.
std::int64_t pickedRecallMinutes(int hour, int minute);

}  // namespace kestrova::settings
