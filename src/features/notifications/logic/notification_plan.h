// The pure part of a planning pass: the wanted notifications of the dated notes (candidates in the
// order of the notes query, one per occurrence key), the occurrences to record as past, the
// reminders missed while the app was closed, and the id assignment with its collision suffixes.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/time/date_time.h"
#include "features/notifications/models/notification_preferences.h"

namespace kestrova::notifications {

struct SchedulableThought {
    std::int64_t id = 0;
    std::optional<std::string> syncId;
    std::optional<std::string> title;
    std::optional<std::string> preview;
    std::string status = "open";
    std::optional<DateTime> dueDate;
    std::optional<DateTime> startDate;
    std::optional<DateTime> reminderAt;
    std::optional<std::string> reminderContext;
    bool sensitive = true;
};

struct NotificationCandidate {
    std::string key;
    DateTime fireAt;
    std::string title;
    std::string body;
    friend bool operator==(const NotificationCandidate&, const NotificationCandidate&) = default;
};

struct NotificationOccurrenceMarker {
    std::string key;
    std::string thoughtSyncId;
    std::string occurrenceType;
    DateTime fireAt;
    DateTime firedAt;
};

struct CandidatePlan {
    std::vector<NotificationCandidate> candidates;  // map order, keys unique
    std::vector<NotificationOccurrenceMarker> markers;
    // Reminders more than 120 s past whose time came before `missedBefore`: the app was not
    // running to show them, so the pass shows them once before their marker is recorded.
    std::vector<NotificationCandidate> missedReminders;
};

// The occurrence keys of the notifications pending at the client.
using PendingKeys = std::pmr::unordered_set<std::string_view>;

// Past this many seconds an occurrence is recorded instead of planned.
inline constexpr std::int64_t kRecordAfterSeconds = 120;

// A pass's candidates, planned note by note in the order of the notes query: a pass looks up
// the first keys while the rest is planned. A candidate's key stays where it is until the plan is
// taken (the candidates are never moved); a later note with the same key changes only the texts.
class CandidatePlanner {
  public:
    CandidatePlanner(const std::vector<SchedulableThought>& notes,
                     const NotificationPreferences& preferences, const DateTime& now,
                     const PendingKeys& pendingKeys, std::optional<DateTime> missedBefore);
    ~CandidatePlanner();
    CandidatePlanner(const CandidatePlanner&) = delete;
    CandidatePlanner& operator=(const CandidatePlanner&) = delete;

    void add(const SchedulableThought& note);
    const CandidatePlan& plan() const;
    CandidatePlan take();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Each candidate's id, in the candidates' order: notificationIdFor(key), or of key + "#n" for the
// first n that no earlier candidate holds.
std::vector<int> candidateIds(const std::vector<NotificationCandidate>& candidates);

// The reminder's fire time for a lead (negative leads act as 0).
DateTime reminderFireAt(const DateTime& reminderAt, std::int64_t reminderLeadMinutes);

}  // namespace kestrova::notifications
