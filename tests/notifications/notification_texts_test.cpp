// The fixed texts and forms of note notifications: ids, keys, lead and body texts, the lenient
// readings of the preferences row, the lead lists and the recall payload.
#include <gtest/gtest.h>

#include "db/query/result_row.h"
#include "features/notifications/logic/notification_texts.h"
#include "features/notifications/logic/recall_payload.h"
#include "features/notifications/models/notification_preferences.h"

namespace kestrova::notifications {
namespace {

using db::ResultRow;
using db::SqlValue;

// The mask clears the top bit, so an id fits a non-negative int. An empty text leaves the offset
// basis unchanged, and only the mask shows.
TEST(NotificationIds, Fnv1aOverUtf16CodeUnitsIsMasked) {
    // The offset basis alone, and hashes computed by hand over UTF-16 code units.
    EXPECT_EQ(fnv1a32Utf16(""), 2166136261u & 0x7FFFFFFFu);
    // With the top bit cleared, 0xe40c292c becomes 0x640c292c.
    EXPECT_EQ(fnv1a32Utf16("a"), 0xe40c292cu & 0x7FFFFFFFu);
    // One code unit for "é" (U+00E9), not two UTF-8 bytes.
    std::uint32_t h = 2166136261u;
    // FNV-1a takes the XOR first and the multiplication second; the other order gives another
    // hash. The unsigned product wraps at 2^32, which the hash relies on.
    h = (h ^ 0xE9u) * 16777619u;
    EXPECT_EQ(fnv1a32Utf16("\xC3\xA9"), h & 0x7FFFFFFFu);
    // A character outside the BMP is two surrogate code units.
    h = 2166136261u;
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00; the high surrogate is hashed first.
    h = (h ^ 0xD83Du) * 16777619u;
    h = (h ^ 0xDE00u) * 16777619u;
    EXPECT_EQ(fnv1a32Utf16("\xF0\x9F\x98\x80"), h & 0x7FFFFFFFu);
    EXPECT_GE(notificationIdFor("kestro-ai-reply:chat-1"), 0);
}

// The key holds the firing time as UTC milliseconds, and parsing must return the same number. A
// seconds value or a local reading would name another occurrence.
TEST(OccurrenceKeys, FormAndParse) {
    const DateTime at = DateTime::fromMillis(1'772'700'000'000, true);
    const std::string key = occurrenceKey("abc", "event", at);
    EXPECT_EQ(key, "notif-occurrence:abc|event|1772700000000");
    const auto parsed = parseOccurrenceKey(key);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->thoughtSyncId, "abc");
    EXPECT_EQ(parsed->type, "event");
    EXPECT_EQ(parsed->fireAt.epochMillis(), 1'772'700'000'000);
    // In order: a wrong prefix, an empty sync id, an unknown type, a time that is no number, a
    // missing time, a part too many, and a number too large for 64 bits. Each gives no key rather
    // than an exception.
    for (const char* bad :
         {"occurrence:abc|event|1", "notif-occurrence:|event|1", "notif-occurrence:abc|start|1",
          "notif-occurrence:abc|due|x", "notif-occurrence:abc|due", "notif-occurrence:a|due|1|2",
          "notif-occurrence:abc|due|99999999999999999999"}) {
        EXPECT_FALSE(parseOccurrenceKey(bad)) << bad;
    }
}

// The largest unit that divides the minutes evenly is used: 120 is 2 hours, but 90 stays in
// minutes and 2880 is 2 days. A negative value is written in minutes, and zero is "now".
TEST(NotificationTexts, LeadTextAndBodies) {
    const std::vector<std::pair<std::int64_t, std::string>> leads = {
        {1, "1 minute"}, {90, "90 minutes"}, {120, "2 hours"}, {60, "1 hour"},
        {1440, "1 day"}, {2880, "2 days"},   {0, "now"},       {-30, "-30 minutes"}};
    for (const auto& [m, text] : leads) {
        EXPECT_EQ(leadText(m), text) << m;
    }
    // A zero lead changes the sentence, not just the number: the event loses its "in", and the
    // deadline gets "is due now".
    EXPECT_EQ(eventBody(30), "Event starts in 30 minutes");
    EXPECT_EQ(eventBody(0), "Event starts now");
    EXPECT_EQ(deadlineBody(1440), "Deadline due in 1 day");
    EXPECT_EQ(deadlineBody(0), "Deadline is due now");
    // The context is trimmed first, and one of blanks only counts as missing. With a context the
    // lead goes in front of it, and only if it is not zero.
    EXPECT_EQ(reminderBody(std::string("  call Ann "), 0), "call Ann");
    EXPECT_EQ(reminderBody(std::string("call Ann"), 60), "1 hour: call Ann");
    EXPECT_EQ(reminderBody(std::string("   "), 0), "Reminder");
    EXPECT_EQ(reminderBody(std::nullopt, 15), "Reminder in 15 minutes");
    // The title is tried first, then the second text, then the app's name. Each is trimmed, and a
    // blank one is passed over.
    EXPECT_EQ(displayTitle(std::string("  Plan "), std::string("x")), "Plan");
    EXPECT_EQ(displayTitle(std::string(" "), std::string(" body ")), "body");
    EXPECT_EQ(displayTitle(std::nullopt, std::nullopt), "Kestrova");
}

// The size of the number decides its unit: about 1.7 thousand million is read as seconds, a
// thousand times that as milliseconds and a million times that as microseconds. All three are the
// same instant, marked as UTC.
TEST(NotificationDates, EpochNumbersAndStoredForms) {
    const std::int64_t seconds = 1'700'000'000;
    const DateTime instant = DateTime::fromSeconds(seconds, true);
    EXPECT_EQ(dateFromEpochNumber(seconds), instant);
    EXPECT_EQ(dateFromEpochNumber(seconds * 1000), instant);
    EXPECT_EQ(dateFromEpochNumber(seconds * 1'000'000), instant);
    EXPECT_TRUE(dateFromEpochNumber(seconds).utc);
    // Even as microseconds this is some 285,000 years. The plain conversion throws, while readDate
    // below turns the same number into no date.
    EXPECT_THROW(dateFromEpochNumber(9'000'000'000'000'000'000), std::out_of_range);

    EXPECT_EQ(readDate(SqlValue(seconds)), instant);
    // The fraction of a stored real is cut off, not rounded: 1700000000.7 is still second
    // 1700000000.
    EXPECT_EQ(readDate(SqlValue(static_cast<double>(seconds) + 0.7)), instant);
    // Digits in a text follow the same rule of size as a number, here milliseconds.
    EXPECT_EQ(readDate(SqlValue(std::string("1700000000000"))), instant);
    EXPECT_EQ(readDate(SqlValue(std::string("2023-11-14T22:13:20Z"))), instant);
    EXPECT_FALSE(readDate(SqlValue(std::string("soon"))));
    EXPECT_FALSE(readDate(SqlValue(nullptr)));
    // Past the date range: no date rather than a failed pass.
    EXPECT_FALSE(readDate(SqlValue(std::int64_t{9'000'000'000'000'000'000})));
}

// Reading the stored text drops what is no number or is negative, removes repeats and sorts the
// largest first. Formatting does the same, so equal sets of leads are stored as the same text
// whatever order they came in.
TEST(LeadLists, ParseFormatAndSyncValues) {
    EXPECT_EQ(parseLeadMinutesList("15, 1440, x, -5, 15"), (std::vector<std::int64_t>{1440, 15}));
    EXPECT_EQ(parseLeadMinutesList("   "), std::vector<std::int64_t>{});
    EXPECT_EQ(formatLeadMinutesList({15, 1440, 15, -5}), "1440,15");
    EXPECT_EQ(formatLeadMinutesList({}), "");
    // A synced list keeps its own order; fractions round, texts parse, the rest drops.
    EXPECT_EQ(
        leadMinutesListFromSyncValue(nlohmann::json::parse(R"([15, 1440.6, "30", true, -2, 15])")),
        (std::vector<std::int64_t>{15, 1441, 30}));
    // A synced text is read as a list too, while a lone number is not taken for a list of one.
    EXPECT_EQ(leadMinutesListFromSyncValue(nlohmann::json("60,10")),
              (std::vector<std::int64_t>{60, 10}));
    EXPECT_EQ(leadMinutesListFromSyncValue(nlohmann::json(42)), std::vector<std::int64_t>{});
}

// The row mixes types on purpose. For switches, "TRUE" in any case and a number other than zero
// are on, while "yes" and NULL are off. For leads, the text "45" is read, 90.9 is cut to 90 (a
// synced list would round it), and "soon" becomes 0. A version that does not read becomes 1.
TEST(PreferencesRow, LenientReadsAndDefaults) {
    const ResultRow odd = ResultRow::of({{"sync_id", std::string("other")},
                                         {"notifications_enabled", std::string("TRUE")},
                                         {"event_enabled", std::string("yes")},
                                         {"due_enabled", std::int64_t{2}},
                                         {"reminder_enabled", nullptr},
                                         {"event_lead_minutes", std::string("45")},
                                         {"due_primary_lead_minutes", 90.9},
                                         {"due_additional_lead_minutes", std::string("abc")},
                                         {"reminder_lead_minutes", std::string("soon")},
                                         {"updated_at", std::int64_t{1'000}},
                                         {"version", std::string("x")},
                                         {"last_writer_device_id", nullptr}});
    const NotificationPreferences p = NotificationPreferences::fromRow(odd);
    EXPECT_EQ(p.syncId, "other");
    EXPECT_TRUE(p.notificationsEnabled);
    EXPECT_FALSE(p.eventEnabled);
    EXPECT_TRUE(p.dueEnabled);
    EXPECT_FALSE(p.reminderEnabled);
    EXPECT_EQ(p.eventLeadMinutes, 45);
    EXPECT_EQ(p.duePrimaryLeadMinutes, 90);
    EXPECT_TRUE(p.dueAdditionalLeadMinutes.empty());
    EXPECT_EQ(p.reminderLeadMinutes, 0);
    EXPECT_EQ(p.version, 1);
    EXPECT_EQ(p.updatedAt, DateTime::fromMillis(1'000, true));
    EXPECT_FALSE(p.lastWriterDeviceId);
}

// Only two columns are given, so the reading must also do without the others. The time is clamped
// to the largest date instead of throwing, and one bad value does not lose the settings.
TEST(PreferencesRow, UpdatedAtOutOfRangeIsClampedNotFatal) {
    const ResultRow row = ResultRow::of(
        {{"sync_id", std::string("__singleton__")}, {"updated_at", std::int64_t{INT64_MAX}}});
    // Declared outside the macro, so the value read inside it can be checked after it.
    NotificationPreferences p;
    ASSERT_NO_THROW(p = NotificationPreferences::fromRow(row));
    EXPECT_EQ(p.updatedAt.epochMillis(), DateTime::kMaxMillis);
}

// Two sets with the same choices are equal even if their version, time and sync id differ. The
// added lead is a choice of the user, so it makes them different.
TEST(PreferencesValue, SameSettingsIgnoresSyncFields) {
    NotificationPreferences a;
    NotificationPreferences b = a;
    b.version = 9;
    b.updatedAt = DateTime::fromMillis(5, true);
    b.syncId = "x";
    EXPECT_TRUE(NotificationPreferences::sameSettings(a, b));
    b.dueAdditionalLeadMinutes = {15};
    EXPECT_FALSE(NotificationPreferences::sameSettings(a, b));
}

// The payload is the prefix, the engine, a bar and the entry's number. The engine is trimmed when
// read, so " other " comes back as "other".
TEST(RecallPayloadText, RoundTripAndRefusals) {
    EXPECT_EQ(recallPayload(42), "kestro-local-recall:daily_specific_recall_v1|42");
    EXPECT_EQ(parseRecallPayload(recallPayload(42)),
              (RecallNotificationPayload{"daily_specific_recall_v1", 42}));
    EXPECT_EQ(parseRecallPayload("kestro-local-recall: other |7"),
              (RecallNotificationPayload{"other", 7}));
    // In order: a second bar, an engine of blanks only, an id that is no number, an empty id, the
    // prefix of note notifications, and no bar at all.
    for (const char* bad :
         {"kestro-local-recall:a|1|2", "kestro-local-recall: |1", "kestro-local-recall:a|x",
          "kestro-local-recall:a|", "kestro-local-notification:a|1", "kestro-local-recall:a"}) {
        EXPECT_FALSE(parseRecallPayload(bad)) << bad;
    }
}

}  // namespace
}  // namespace kestrova::notifications
