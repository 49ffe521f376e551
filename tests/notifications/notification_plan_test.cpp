// The candidates of a pass and their ids: leads, closed tasks, masking, the 120 s window, missed
// reminders and the collision suffix.
#include <gtest/gtest.h>

#include "features/notifications/logic/notification_plan.h"
#include "features/notifications/logic/notification_texts.h"

namespace kestrova::notifications {
namespace {

// The "now" of these plans, from which the tests count their leads and delays.
const DateTime kNine = DateTime::utcFrom(2026, 3, 5, 9, 0);

// A pass's plan of these notes, as the scheduler makes it.
CandidatePlan buildCandidates(const std::vector<SchedulableThought>& notes,
                              const NotificationPreferences& preferences, const DateTime& now,
                              const PendingKeys& pendingKeys,
                              std::optional<DateTime> missedBefore = std::nullopt) {
    // One planner takes all the notes in order, and the plan is taken once after the last. Without
    // missedBefore no start time is known, so a late reminder is not reported as missed.
    CandidatePlanner planner(notes, preferences, now, pendingKeys, missedBefore);
    for (const SchedulableThought& n : notes) {
        planner.add(n);
    }
    return planner.take();
}

// A plain note without dates, so it yields no candidate until the test sets one. The id is the
// same for each note; the sync id is what goes into the keys.
SchedulableThought note(std::string syncId) {
    SchedulableThought n;
    n.id = 1;
    n.syncId = std::move(syncId);
    n.title = "Plan";
    n.sensitive = false;
    return n;
}

// The event is at 10:00 and the default lead is 30 minutes, so it fires at 09:30. The key carries
// this firing time in milliseconds, not the start of the event, so another lead gives another key.
TEST(NotificationPlan, EventLeadGivesOneCandidate) {
    SchedulableThought n = note("s1");
    n.startDate = DateTime::utcFrom(2026, 3, 5, 10, 0);
    const CandidatePlan plan = buildCandidates({n}, NotificationPreferences{}, kNine, {});
    ASSERT_EQ(plan.candidates.size(), 1u);
    const DateTime at = DateTime::utcFrom(2026, 3, 5, 9, 30);
    EXPECT_EQ(
        plan.candidates[0],
        (NotificationCandidate{"notif-occurrence:s1|event|" + std::to_string(at.epochMillis()), at,
                               "Plan", "Event starts in 30 minutes"}));
}

// The primary lead 60 and the additional 1440, 60 and -10 become 1440 and 60: the second 60 is a
// repeat and -10 is dropped. From 9 March 12:00 that gives 8 March 12:00 and 9 March 11:00, the
// earliest first.
TEST(NotificationPlan, DeadlineLeadsLargestFirstWithoutRepeatsOrNegatives) {
    SchedulableThought n = note("s1");
    n.dueDate = DateTime::utcFrom(2026, 3, 9, 12, 0);
    NotificationPreferences p;
    p.duePrimaryLeadMinutes = 60;
    p.dueAdditionalLeadMinutes = {1440, 60, -10};
    const CandidatePlan plan = buildCandidates({n}, p, kNine, {});
    ASSERT_EQ(plan.candidates.size(), 2u);
    EXPECT_EQ(plan.candidates[0].fireAt, DateTime::utcFrom(2026, 3, 8, 12, 0));
    EXPECT_EQ(plan.candidates[0].body, "Deadline due in 1 day");
    EXPECT_EQ(plan.candidates[1].fireAt, DateTime::utcFrom(2026, 3, 9, 11, 0));
    EXPECT_EQ(plan.candidates[1].body, "Deadline due in 1 hour");
}

// A lead of -15 taken as it stands would fire at 12:15, after the reminder. As zero it fires at
// 12:00 sharp, and the body has no lead text in front of the context.
TEST(NotificationPlan, NegativeReminderLeadActsAsZero) {
    SchedulableThought n = note("s1");
    n.reminderAt = DateTime::utcFrom(2026, 3, 5, 12, 0);
    NotificationPreferences p;
    p.reminderLeadMinutes = -15;
    auto plan = buildCandidates({n}, p, kNine, {});
    ASSERT_EQ(plan.candidates.size(), 1u);
    EXPECT_EQ(plan.candidates[0].fireAt, *n.reminderAt);
    EXPECT_EQ(plan.candidates[0].body, "Reminder");
    n.reminderContext = "buy milk";
    plan = buildCandidates({n}, p, kNine, {});
    EXPECT_EQ(plan.candidates[0].body, "buy milk");
}

// All three dates lie ahead of 09:00, so only the status can drop the deadline and the reminder.
// "Done" with a capital shows that the case of the status does not matter.
TEST(NotificationPlan, ClosedTasksKeepOnlyTheirEvent) {
    for (const char* status : {"Done", "cancelled"}) {
        SchedulableThought n = note("s1");
        n.status = status;
        n.startDate = DateTime::utcFrom(2026, 3, 6, 10, 0);
        n.dueDate = DateTime::utcFrom(2026, 3, 7, 10, 0);
        n.reminderAt = DateTime::utcFrom(2026, 3, 6, 8, 0);
        const auto plan = buildCandidates({n}, NotificationPreferences{}, kNine, {});
        ASSERT_EQ(plan.candidates.size(), 1u) << status;
        // The type is the middle part of the key, so this tells which of the three dates survived.
        EXPECT_NE(plan.candidates[0].key.find("|event|"), std::string::npos);
    }
}

// Both texts are replaced, the title as well as the body, so neither "Plan" nor "secret" reaches
// the notification. The firing time is planned as for other notes.
TEST(NotificationPlan, SensitiveNotesAreMasked) {
    SchedulableThought n = note("s1");
    n.sensitive = true;
    n.reminderAt = DateTime::utcFrom(2026, 3, 5, 12, 0);
    n.reminderContext = "secret";
    const auto plan = buildCandidates({n}, NotificationPreferences{}, kNine, {});
    ASSERT_EQ(plan.candidates.size(), 1u);
    EXPECT_EQ(plan.candidates[0].title, "Reminder");
    EXPECT_EQ(plan.candidates[0].body, "Open Kestrova to see it");
}

TEST(NotificationPlan, PastOccurrencesStayOnlyWhilePendingAndAreRecordedAfter120s) {
    SchedulableThought n = note("s1");
    // 08:58:30, late but still within the 120 s window.
    n.reminderAt = kNine - std::chrono::seconds(90);
    const std::string key = occurrenceKey("s1", "reminder", *n.reminderAt);
    // The key is still pending at the client, so the occurrence stays among the wanted ones; a
    // pass cancels what is pending and no longer wanted.
    auto plan = buildCandidates({n}, NotificationPreferences{}, kNine, {key});
    EXPECT_EQ(plan.candidates.size(), 1u);
    EXPECT_TRUE(plan.markers.empty());

    // The same moment without a pending key gives nothing at all: it is too late to schedule and
    // too early to record.
    plan = buildCandidates({n}, NotificationPreferences{}, kNine, {});
    EXPECT_TRUE(plan.candidates.empty());
    EXPECT_TRUE(plan.markers.empty());

    // One second past the window, the occurrence is recorded. The marker's firedAt is the time of
    // the pass, not the time the reminder was due.
    n.reminderAt = kNine - std::chrono::seconds(121);
    plan = buildCandidates({n}, NotificationPreferences{}, kNine, {});
    EXPECT_TRUE(plan.candidates.empty());
    ASSERT_EQ(plan.markers.size(), 1u);
    EXPECT_EQ(plan.markers[0].occurrenceType, "reminder");
    EXPECT_EQ(plan.markers[0].firedAt, kNine);
    EXPECT_TRUE(plan.missedReminders.empty());  // it fell due while we were running
}

// The limit is 08:59. The reminder of 07:00 and the event of 08:00, whose lead puts it at 07:30,
// both fell due before it and are both recorded, but only the reminder is handed back to be shown.
TEST(NotificationPlan, OnlyRemindersMissedBeforeTheStartAreShownLater) {
    SchedulableThought n = note("s1");
    n.reminderAt = kNine - std::chrono::hours(2);
    n.startDate = kNine - std::chrono::hours(1);  // a missed event is stale: recorded only
    const auto plan =
        buildCandidates({n}, NotificationPreferences{}, kNine, {}, kNine - std::chrono::minutes(1));
    EXPECT_EQ(plan.markers.size(), 2u);
    ASSERT_EQ(plan.missedReminders.size(), 1u);
    EXPECT_EQ(plan.missedReminders[0].title, "Plan");
    EXPECT_EQ(plan.missedReminders[0].body, "Reminder");
}

// The event would otherwise fire at 13:30, well ahead. The key is built on the sync id, and a key
// with an empty one does not parse back, so such a note is left out of the plan.
TEST(NotificationPlan, NotesWithoutSyncIdAreSkipped) {
    SchedulableThought n = note("");
    n.startDate = kNine + std::chrono::hours(5);
    EXPECT_TRUE(buildCandidates({n}, NotificationPreferences{}, kNine, {}).candidates.empty());
}

TEST(NotificationIdsAssignment, CollidingKeysGetASuffixInOrder) {
    // Find two keys whose ids collide (31-bit ids: the birthday bound makes this quick).
    std::unordered_map<int, std::string> seen;
    // An empty first means no collision yet, which is what ends the loop below; second is set in
    // the same step.
    std::string first;
    std::string second;
    // With 2^31 possible ids a collision is expected after roughly 58,000 keys, so the loop stays
    // short although it has no limit of its own.
    for (int i = 0; first.empty(); ++i) {
        std::string key = "notif-occurrence:n" + std::to_string(i) + "|event|0";
        // emplace leaves an existing entry alone and returns it, so on a repeat the iterator gives
        // the earlier key with the same id.
        const auto [it, inserted] = seen.emplace(notificationIdFor(key), key);
        if (!inserted) {
            first = it->second;
            second = key;
        }
    }
    // The two candidates differ only in their keys, so nothing but the key and the position can
    // decide the ids.
    const auto ids = candidateIds({{first, kNine, "a", "b"}, {second, kNine, "a", "b"}});
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], notificationIdFor(first));
    // The later one is hashed again with "#1" at the end of its key, while the first keeps its
    // plain id. The order of the candidates therefore matters: swapped, the other key would get
    // the suffix.
    EXPECT_EQ(ids[1], notificationIdFor(second + "#1"));
}

}  // namespace
}  // namespace kestrova::notifications
