// The settings, notification, theme and recap rows travel to the other device: the readings of
// their raw columns, and a round trip through the stand-in.
#include "features/cloud_sync/export/sync_raw_exports.h"
#include "features/cloud_sync/models/sync_usage_snapshot.h"

#include <map>
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

// SQLite columns can hold a value of another storage class than declared, so each reading is fed
// integers, reals, text and null.
TEST(RawExportReadings, IntegersBooleansAndLeadLists) {
    using V = db::SqlValue;
    // A real loses its fraction (2.9 gives 2). Text must be a number as a whole: "4x" gives no
    // value, where a SQL CAST would take the leading 4. Null gives no value instead of 0, so a
    // missing number stays distinct from a stored zero.
    const std::vector<std::pair<V, std::optional<std::int64_t>>> integers = {
        {V(std::int64_t{7}), 7},
        {V(2.9), 2},
        {V(std::string("42")), 42},
        {V(std::string("4x")), std::nullopt},
        {V(nullptr), std::nullopt}};
    for (const auto& [value, expected] : integers) {
        EXPECT_EQ(rawIntegerReading(value), expected);
    }
    // A nonzero integer is true, so 2 counts as well as 1. Text is true for "TRUE" and "1" but not
    // for "yes", and null reads as false, so this reading has no third state.
    const std::vector<std::pair<V, bool>> booleans = {
        {V(std::int64_t{2}), true},  {V(std::int64_t{0}), false},    {V(std::string("TRUE")), true},
        {V(std::string("1")), true}, {V(std::string("yes")), false}, {V(nullptr), false}};
    for (const auto& [value, expected] : booleans) {
        EXPECT_EQ(rawBooleanReading(value), expected);
    }
    // Items are trimmed, "abc" and -5 are dropped, and the second 15 is folded into one. The
    // result puts 60 before 15 although the text starts with 15, so the stored order is not kept.
    EXPECT_EQ(dueAdditionalLeadList(V(std::string(" 15, 60 ,abc, -5, 15 "))), Json({60, 15}));
    // Null and blank text both give an empty array, so whoever takes the list need not handle a
    // null.
    EXPECT_EQ(dueAdditionalLeadList(V(nullptr)), Json::array());
    EXPECT_EQ(dueAdditionalLeadList(V(std::string("   "))), Json::array());
}

using SettingsExport = SyncEngineTest;

// The rows are written by plain SQL on one device, with some values in untidy form. One pass there
// sends them and one pass on the other device imports them, so the checks at the end see export,
// encryption, storage and import together.
TEST_F(SettingsExport, SettingsThemesAndRecapsReachTheOtherDevice) {
    auto a = addDevice();
    auto b = addDevice();
    // These tables get their times in milliseconds, while the tests that insert into thoughts
    // directly divide by 1000 and use seconds.
    const std::int64_t now = DateTime::nowUtc().epochMillis();
    // Each row below is stamped with this id, which makes it a's own write; an export restricted
    // to the local writer would leave out rows stamped otherwise.
    const std::string writer = a->deviceId();
    auto run = [&](const std::string& sql, std::vector<db::SqlValue> args) {
        wait(a->database->customInsert(sql, std::move(args), {}));
    };
    // OR REPLACE lets the insert succeed whether or not a row with id 1 is already there. The lead
    // list is stored with spaces, a word, a negative number and a duplicate, to be tidied on the
    // way.
    run("INSERT OR REPLACE INTO notification_preferences (id, sync_id, event_lead_minutes, "
        "due_additional_lead_minutes, updated_at, version, last_writer_device_id) VALUES (1, "
        "'__singleton__', 45, ' 15, 60 ,abc, -5, 15', ?, 2, ?)",
        {now, writer});
    // The column names and their values grow in the same loop, so the two lists cannot differ in
    // length. Each piece starts with a comma and can therefore follow base_theme_name and
    // 'softDark' directly.
    std::string themeColumns;
    std::string themeValues;
    for (const char* column : {"note_color",         "new_thought_outline_color",
                               "project_color",      "event_color",
                               "checkbox_color",     "primary_color",
                               "secondary_color",    "accent_color",
                               "background_color",   "editor_surface_color",
                               "surface_color",      "text_color",
                               "heading_1_color",    "heading_2_color",
                               "heading_3_color",    "heading_4_color",
                               "heading_5_color",    "heading_6_color",
                               "bold_color",         "italic_color",
                               "list_color",         "bullet_list_color",
                               "numbered_list_color"}) {
        themeColumns += std::string(", ") + column;
        // 4278190080 is larger than the signed 32-bit maximum of 2147483647, so a colour squeezed
        // through a 32-bit int anywhere on the way would not survive.
        themeValues += ", 4278190080";
    }
    // The contrast flag goes in as the text 'TRUE', not as a number; the other device is expected
    // to store 1.
    run("INSERT INTO custom_themes (sync_id, name, base_theme_name" + themeColumns +
            ", override_auto_contrast, created_at, updated_at, version, last_writer_device_id) "
            "VALUES ('theme-1', 'Moss', 'softDark'" +
            themeValues + ", 'TRUE', ?, ?, 1, ?)",
        {now, now, writer});
    // viewed_at is null on purpose: a card nobody has opened must not arrive with a time or a zero
    // in that column.
    run("INSERT INTO recap_cards (sync_id, period_type, period_start_day, period_end_day, "
        "stats_json, highlights_json, quality, source_mode, generated_at, viewed_at, updated_at, "
        "version, last_writer_device_id) VALUES ('card-1', 'week', '2026-12-07', '2026-12-13', "
        "'{}', '[]', 'full', 'exact', 1700, NULL, ?, 1, ?)",
        {now, writer});
    // This test creates no note with the sync id note-1, so the metric here and the occurrence
    // below have to import without the note they name.
    run("INSERT INTO recap_daily_thought_metrics (sync_id, day_key, device_id, thought_sync_id, "
        "words_added, updated_at, version, last_writer_device_id) VALUES ('metric-1', "
        "'2026-12-10', 'dev', 'note-1', 12, ?, 1, ?)",
        {now, writer});
    run("INSERT INTO notification_occurrences (sync_id, thought_sync_id, occurrence_type, "
        "fire_at, fired_at, updated_at, version, last_writer_device_id) VALUES ('occ-1', 'note-1', "
        "'due', ?, ?, ?, 1, ?)",
        {now - 1000, now - 500, now, writer});

    // The order matters: b can only download what a has already uploaded. A failed pass ends the
    // test here with its description, since the counts below would then say nothing useful.
    const SyncResult sent = a->sync();
    ASSERT_TRUE(isSuccess(sent)) << describe(sent);
    const SyncResult got = b->sync();
    ASSERT_TRUE(isSuccess(got)) << describe(got);

    // The helper returns the number the query yields, so it can read a column's value as well as a
    // COUNT.
    EXPECT_EQ(b->count("SELECT event_lead_minutes FROM notification_preferences"), 45);
    // The text ' 15, 60 ,abc, -5, 15' has become '60,15': it is the cleaned list that is stored,
    // not a copy of the source column.
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM notification_preferences WHERE "
                       "due_additional_lead_minutes = '60,15'"),
              1);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM custom_themes WHERE name = 'Moss' AND "
                       "override_auto_contrast = 1"),
              1);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM recap_cards WHERE sync_id = 'card-1' AND "
                       "generated_at = 1700 AND viewed_at IS NULL"),
              1);
    EXPECT_EQ(b->count("SELECT words_added FROM recap_daily_thought_metrics"), 12);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM notification_occurrences WHERE sync_id = 'occ-1'"), 1);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing

namespace kestrova::cloud_sync::testing {
namespace {

TEST(SyncUsageSnapshot, ReadingAndLabels) {
    using Json = nlohmann::ordered_json;
    // Parsing throws on malformed text, so a typing slip in a literal fails the test and is not
    // taken for an empty snapshot.
    const auto read = [](const char* text) {
        return SyncUsageSnapshotSummary::fromJson(Json::parse(text));
    };
    const auto empty = read("{}");
    // With no quota in the answer the defaults apply: 10 * 1024 * 1024 bytes for rows and 25 *
    // 1024 * 1024 for files.
    EXPECT_EQ(empty.rowQuotaBytes, 10485760);
    EXPECT_EQ(empty.fileQuotaBytes, 26214400);
    // Rows default to the total minus files; numbers are read leniently.
    const auto s = read(R"({"current_sync_storage_bytes": 5242880, "current_sync_rows_count": "12",
                            "current_sync_file_storage_bytes": 1048576.4})");
    // The count came as the string "12" and the file size as 1048576.4; both end as whole numbers.
    EXPECT_EQ(s.rowsCount, 12);
    EXPECT_EQ(s.fileBytes, 1048576);
    // 5242880 in total minus 1048576 for files leaves 4194304 for rows. Against the default quota
    // of 10485760 that is 0.4, the source of the "40.0" label and the fraction below.
    EXPECT_EQ(s.rowBytes, 4194304);
    EXPECT_EQ(s.notesPercentLabel(), "40.0");
    // Both labels show three significant digits, so the number of decimals shrinks as the value
    // grows: 4.00, then 10.0, and further down 150 with none.
    EXPECT_EQ(s.notesUsageLabel(), "4.00 MB / 10.0 MB");
    EXPECT_DOUBLE_EQ(s.notesFraction(), 0.4);
    EXPECT_FALSE(s.isAtLimit());
    EXPECT_EQ(remainingFileSyncBytes(s), 26214400 - 1048576);
    EXPECT_FALSE(remainingFileSyncBytes(std::nullopt));
    // Usage equal to the quota already counts as the limit. The row size is given directly here,
    // so nothing is derived from a total.
    EXPECT_TRUE(read(R"({"current_sync_row_storage_bytes": 10485760})").isAtLimit());
    // A negative size is raised to 0, which keeps the fraction and the labels from going below
    // zero.
    EXPECT_EQ(read(R"({"current_sync_row_storage_bytes": -5})").rowBytes, 0);
    EXPECT_EQ(syncUsageSizeLabel(std::int64_t{150} << 20), "150 MB");
    // 3 << 29 is 1610612736 bytes, or 1.5 times 2^30: the units step by 1024, not by 1000.
    EXPECT_EQ(syncUsageSizeLabel(std::int64_t{3} << 29), "1.50 GB");
}

using UsageSnapshot = SyncEngineTest;

TEST_F(UsageSnapshot, FetchedForTheSignedInUser) {
    auto a = addDevice();
    a->createNote("counted");
    ASSERT_TRUE(isSuccess(a->sync()));
    // With false as the second argument there is no answer, even though this gateway has just
    // completed a pass with its session.
    EXPECT_FALSE(wait(fetchSyncUsageSnapshot(*a->gateway, false)));
    const auto answer = wait(fetchSyncUsageSnapshot(*a->gateway, true));
    ASSERT_TRUE(answer);
    const auto summary = SyncUsageSnapshotSummary::fromJson(*answer);
    EXPECT_GT(summary.rowsCount, 0);
    EXPECT_GT(summary.rowBytes, 0);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing

namespace kestrova::cloud_sync::testing {
namespace {

// Restricted to this device's writes, the export keeps only them (with their data), and a key
// whose newest copy came from another device sends nothing; unrestricted, every key goes with
// its newest copy.
TEST(WriterRuleExport, OnlyThisDevicesNewestRowsGoWithTheirData) {
    // The database lives in memory and belongs to this test alone. The schema has to be installed
    // before the first insert, which needs the thoughts table.
    auto database = std::make_shared<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*database);
    const std::int64_t now = DateTime::nowUtc().epochMillis() / 1000;
    auto note = [&](const std::string& syncId, const std::string& body, std::int64_t version,
                    std::optional<std::string> writer) {
        runUntilComplete(database->customInsert(
            "INSERT INTO thoughts (body, body_plaintext, sync_id, created_at, updated_at, "
            "version, last_writer_device_id) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {body, body, syncId, now, now, version,
             writer ? db::SqlValue(*writer) : db::SqlValue(nullptr)},
            {}));
    };
    // The spaces around the id are deliberate: the writer is compared without them, so this note
    // still counts as dev-a's.
    note("mine", "written here", 1, " dev-a ");
    note("theirs", "written there", 1, "dev-b");
    note("nobody", "no writer", 1, std::nullopt);
    note("shared", "older here", 1, "dev-a");
    // Both copies of "shared" have the same updated_at, so time cannot tell them apart; the copy
    // with version 5 has to win over version 1.
    note("shared", "newer there", 5, "dev-b");
    SyncExportService exporter(database);
    ExportRequest request;
    request.localDeviceId = "dev-a";
    request.restrictToLocalWriter = true;
    auto rows = runUntilComplete(exporter.exportPlainDelta(request));
    std::vector<std::string> thoughts;
    for (const auto& row : rows) {
        if (row.tableName == "thoughts") {
            thoughts.push_back(row.rowId);
            EXPECT_EQ(row.data.value("body", ""), "written here");
        }
    }
    // "shared" is missing although dev-a wrote one copy of it. The newest copy is chosen first and
    // its writer checked afterwards; the other way round, the outdated version 1 would be sent.
    // "nobody" is left out too: no writer does not mean this device.
    EXPECT_EQ(thoughts, std::vector<std::string>{"mine"});

    request.restrictToLocalWriter = false;
    rows = runUntilComplete(exporter.exportPlainDelta(request));
    std::map<std::string, std::string> bodies;
    for (const auto& row : rows) {
        if (row.tableName == "thoughts") {
            bodies[row.rowId] = row.data.value("body", "");
        }
    }
    EXPECT_EQ(bodies, (std::map<std::string, std::string>{{"mine", "written here"},
                                                          {"nobody", "no writer"},
                                                          {"shared", "newer there"},
                                                          {"theirs", "written there"}}));
    runUntilComplete(database->close());
}

// A first listing restricted to this device's writes (no cursor, bodies deferred, as a first
// upload asks) finds the device's notes without a scan of every note's row; it gives what the
// listing of every note with its bodies gives: the same rows in the same order, each with its
// folder and insight, and of a sync id two notes share only the newer copy, when it is ours.
TEST(WriterRuleExport, AFirstListingWithDeferredBodiesListsWhatTheWholeListingDoes) {
    auto database = std::make_shared<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*database);
    const std::int64_t now = DateTime::nowUtc().epochMillis() / 1000;
    // The folder belongs to dev-b, so it must not be listed itself, yet a note of dev-a inside it
    // must still name it. The row id returned here becomes that note's river_id.
    const std::int64_t folder = runUntilComplete(database->customInsert(
        "INSERT INTO rivers (name, sync_id, created_at, updated_at, last_writer_device_id) "
        "VALUES ('Theirs', 'folder-b', ?, ?, 'dev-b')",
        {now, now}, {}));
    struct Note {
        std::optional<std::string> syncId;
        std::int64_t version;
        std::optional<std::string> writer;
        bool deleted = false;
        bool insight = false;
        bool inFolder = false;
    };
    std::int64_t insightId = 0;
    // The order of this list matters twice: insight-b has to come before the note that refers to
    // it, because its row id is picked up during the loop, and the expected listing follows the
    // order of insertion.
    for (const Note& n : std::vector<Note>{
             {"theirs", 1, "dev-b"},
             {"insight-b", 1, "dev-b", false, true},
             {"mine-in-folder", 1, " dev-a ", false, false, true},
             {"nobody", 1, std::nullopt},
             {"shared-theirs-newer", 1, "dev-a"},
             {"shared-theirs-newer", 5, "dev-b"},
             {"shared-mine-newer", 1, "dev-b"},
             {"shared-mine-newer", 4, "dev-a"},
             {"mine-gone", 2, "dev-a", true},
             {std::nullopt, 1, "dev-a"},
             {"mine-from-insight", 1, "dev-a"},
         }) {
        const std::int64_t id = runUntilComplete(database->customInsert(
            "INSERT INTO thoughts (body, body_plaintext, sync_id, created_at, updated_at, version, "
            "last_writer_device_id, deleted, is_insight, river_id, insight_id) "
            "VALUES ('text', 'text', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {n.syncId ? db::SqlValue(*n.syncId) : db::SqlValue(nullptr), now, now, n.version,
             n.writer ? db::SqlValue(*n.writer) : db::SqlValue(nullptr),
             std::int64_t{n.deleted ? 1 : 0}, std::int64_t{n.insight ? 1 : 0},
             n.inFolder ? db::SqlValue(folder) : db::SqlValue(nullptr),
             n.syncId == "mine-from-insight" ? db::SqlValue(insightId) : db::SqlValue(nullptr)},
            {}));
        if (n.insight) {
            insightId = id;
        }
    }
    SyncExportService exporter(database);
    // Each row becomes one line of text, so a single comparison covers table, id, version,
    // deletion, folder and insight. The body is left out, since deferring it is the very
    // difference between the two listings. No table is filtered away, so a stray folder row would
    // show up as well.
    auto listed = [&](bool deferBodies) {
        ExportRequest request;
        request.localDeviceId = "dev-a";
        request.restrictToLocalWriter = true;
        request.deferNoteBodies = deferBodies;
        std::vector<std::string> rows;
        for (const auto& row : runUntilComplete(exporter.exportPlainDelta(request))) {
            rows.push_back(row.tableName + " " + row.rowId + " v" + std::to_string(row.version) +
                           (row.deleted ? " deleted" : "") + " folder " +
                           row.data.value("riverSyncId", Json()).dump() + " insight " +
                           row.data.value("insightSyncId", Json()).dump());
        }
        return rows;
    };
    const std::vector<std::string> deferred = listed(true);
    // Vectors are compared element by element, so a difference in order fails here just as a
    // missing row does.
    EXPECT_EQ(deferred, listed(false));
    // Of eleven notes four remain. The note without a sync id is absent although dev-a wrote it, a
    // deleted note is still listed so that its deletion can travel, and insight-b is named by its
    // sync id without being listed.
    EXPECT_EQ(deferred, (std::vector<std::string>{
                            R"(thoughts mine-in-folder v1 folder "folder-b" insight null)",
                            R"(thoughts shared-mine-newer v4 folder null insight null)",
                            R"(thoughts mine-gone v2 deleted folder null insight null)",
                            R"(thoughts mine-from-insight v1 folder null insight "insight-b")",
                        }));
    runUntilComplete(database->close());
}

// A note drawn from an insight names the insight by its sync id, whether the export lists every
// note (the insights' ids come from that listing) or only those changed since a cursor (the
// insights read on their own), with the bodies deferred or not.
TEST(InsightExport, ANoteNamesItsInsightWithOrWithoutACursor) {
    auto database = std::make_shared<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*database);
    const std::int64_t now = DateTime::nowUtc().epochMillis() / 1000;
    // The insight is an hour old and the cursor used below lies one minute back, so with the
    // cursor the insight falls outside the changed rows while the note made now falls inside.
    const std::int64_t insight = runUntilComplete(database->customInsert(
        "INSERT INTO thoughts (body, body_plaintext, sync_id, created_at, updated_at, is_insight) "
        "VALUES ('an insight', 'an insight', 'insight-1', ?, ?, 1)",
        {now - 3600, now - 3600}, {}));
    runUntilComplete(database->customInsert(
        "INSERT INTO thoughts (body, body_plaintext, sync_id, created_at, updated_at, insight_id) "
        "VALUES ('drawn from it', 'drawn from it', 'note-1', ?, ?, ?)",
        {now, now, insight}, {}));
    SyncExportService exporter(database);
    for (const bool withCursor : {false, true}) {
        for (const bool deferBodies : {false, true}) {
            ExportRequest request;
            request.deferNoteBodies = deferBodies;
            if (withCursor) {
                request.since = DateTime::fromSeconds(now - 60, true);
            }
            std::map<std::string, Json> insights;
            for (const auto& row : runUntilComplete(exporter.exportPlainDelta(request))) {
                if (row.tableName == "thoughts") {
                    // A row without the field is recorded as JSON null, which then fails the
                    // comparison with "insight-1".
                    insights[row.rowId] = row.data.value("insightSyncId", Json());
                }
            }
            SCOPED_TRACE(std::string(withCursor ? "since a cursor" : "every note") +
                         (deferBodies ? ", bodies deferred" : ""));
            // This has to stop the test before the lookup below, because operator[] on a map would
            // add an empty entry for a missing key.
            ASSERT_TRUE(insights.contains("note-1"));
            EXPECT_EQ(insights["note-1"], Json("insight-1"));
            // With a cursor the insight is absent from the listing, which shows that its sync id
            // was not taken from the listed rows in that case.
            EXPECT_EQ(insights.contains("insight-1"), !withCursor);
        }
    }
    runUntilComplete(database->close());
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing

namespace kestrova::cloud_sync::testing {
namespace {

// A deleted notification preferences row never goes up as the current one: the other device
// keeps what it had; written live again, it arrives.
TEST_F(SettingsExport, ADeletedNotificationPreferencesRowStaysOnItsDevice) {
    auto a = addDevice();
    auto b = addDevice();
    const std::string writer = a->deviceId();
    // Both calls write the same row, id 1, with the same version 3; only the time, the deleted
    // flag and the lead differ.
    auto write = [&](int deleted, int lead) {
        wait(a->database->customInsert(
            "INSERT OR REPLACE INTO notification_preferences (id, sync_id, event_lead_minutes, "
            "updated_at, deleted, version, last_writer_device_id) VALUES (1, '__singleton__', ?, "
            "?, ?, 3, ?)",
            {std::int64_t{lead}, DateTime::nowUtc().epochMillis(), std::int64_t{deleted}, writer},
            {}));
    };
    write(1, 45);
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));
    // The condition catches either trace of the deleted row, its flag or its lead of 45. It holds
    // whether b has no preferences row at all or one with other values.
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM notification_preferences WHERE deleted = 1 OR "
                       "event_lead_minutes = 45"),
              0);
    // The new lead is 50, not 45, so the value found on b can only come from this second write.
    write(0, 50);
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->count("SELECT event_lead_minutes FROM notification_preferences"), 50);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
