// The sync id service: the forms of the backfill, the duplicate repair that never drops live
// content, later rows picked up, and calls that overlap sharing one run.
#include "features/cloud_sync/services/sync_id_service.h"

#include "import_test_support.h"

namespace kestrova::cloud_sync {
namespace {

// Runs SyncIdService on the database of ImportDbTest, with its device id and uuid sources replaced
// by lambdas that count their calls. Tests seed rows through SQL, call the service and read the
// tables back. Since generated ids are numbered from uuid-1, an expected id also fixes how many
// ids were drawn before it, and so the order in which tables and rows are handled.
class SyncIdServiceTest : public testing::ImportDbTest {
  protected:
    SyncIdServiceTest()
        : service(
              db,
              [this]() -> Task<std::string> {
                  ++deviceReads;
                  co_return std::string("device-local");
              },
              [this] { return "uuid-" + std::to_string(++uuids); }) {}

    // Declared ahead of service because members are initialised in this order and destroyed in
    // reverse, so the counters that the lambdas reach through this outlive the service.
    int deviceReads = 0;
    int uuids = 0;
    SyncIdService service;
};

TEST_F(SyncIdServiceTest, BackfillGivesEachTableItsForm) {
    // The only row here that draws a uuid before the attachments do, hence uuid-1 for the folder
    // and uuid-2 for the blank attachment.
    const std::int64_t folder = exec("INSERT INTO rivers (name) VALUES ('f')");
    exec(
        "INSERT INTO thoughts (body, sync_id, river_id, version, deleted) VALUES ('a', 's1', ?, 2, "
        "0)",
        {folder});
    exec(
        "INSERT INTO thoughts (body, sync_id, river_id, version, deleted) VALUES ('b', 's2', ?, 2, "
        "1)",
        {folder});
    // An attachment takes its trimmed asset_id as sync id: '  file-7 ' gives file-7.
    exec("INSERT INTO media_assets (asset_id, thought_id) VALUES ('  file-7 ', 1)");
    // A blank asset_id gives nothing to build from, so this row falls back to a uuid. An empty
    // sync_id counts as missing, like null.
    exec("INSERT INTO media_assets (asset_id, thought_id, sync_id) VALUES ('   ', 1, '')");
    exec("INSERT INTO user_settings (theme_name) VALUES ('softDark')");
    // A sync_id of spaces counts as missing too. The id is built from the period type and the
    // trimmed start day.
    exec(
        "INSERT INTO recap_cards (sync_id, period_type, period_start_day, period_end_day, "
        "stats_json, highlights_json, quality, source_mode, generated_at, updated_at) VALUES "
        "(' ', 'week', ' 2025-01-06 ', 'e', '{}', '{}', 'full', 'exact', 0, 0)");
    // The empty device_id leaves the recap-metric form without one of its parts, so a uuid is used
    // instead.
    exec(
        "INSERT INTO recap_daily_thought_metrics (sync_id, day_key, device_id, thought_sync_id, "
        "updated_at) VALUES ('', 'd', '', 'n', 0)");

    wait(service.backfillMissingSyncIds());
    EXPECT_EQ(text("SELECT sync_id FROM rivers"), "uuid-1");
    // Both notes had ids and version 2 already, but their folder has only now got its own. Both
    // move to version 3 under this device, the deleted one included. A note outside a folder stays
    // at version 1 in the overlapping-calls test below.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts WHERE version = 3 AND "
                      "last_writer_device_id = 'device-local'"),
              2);
    EXPECT_EQ(
        text("SELECT group_concat(sync_id) FROM (SELECT sync_id FROM media_assets ORDER BY id)"),
        "file-7,uuid-2");
    EXPECT_EQ(text("SELECT sync_id FROM user_settings"), "__singleton__");
    EXPECT_EQ(text("SELECT sync_id FROM recap_cards"), "recap-card:week:2025-01-06");
    EXPECT_EQ(text("SELECT substr(sync_id, 1, 5) FROM recap_daily_thought_metrics"), "uuid-");
    EXPECT_TRUE(service.duplicatesRepaired());
    EXPECT_TRUE(service.backfillCompleted());

    // A note written later without an id is picked up by the next call.
    exec("INSERT INTO thoughts (body) VALUES ('late')");
    // backfillCompleted() is already true here, so that flag must not make a later call return
    // early: 'late' would keep its null id.
    wait(service.backfillMissingSyncIds());
    EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts WHERE sync_id IS NULL"), 0);
}

TEST_F(SyncIdServiceTest, DuplicateRepairKeepsLiveContent) {
    // Same version and time, one deleted: the live note keeps the id, the tombstone merges into
    // it with its attachment and recall history (the live note keeps its own draft); a second
    // live copy keeps its body under a fresh id.
    const auto note = [&](const char* body, int deleted, int version) {
        // The copies share the id 'dup' and the time 100, so only deleted and version tell them
        // apart. The row id returned by exec identifies them after the repair.
        return exec(
            "INSERT INTO thoughts (body, sync_id, deleted, version, updated_at) VALUES "
            "(?, 'dup', ?, ?, 100)",
            {body, std::int64_t{deleted}, std::int64_t{version}});
    };
    const std::int64_t live = note("live", 0, 3);
    const std::int64_t tomb = note("gone", 1, 3);
    const std::int64_t copy = note("copy", 0, 1);
    exec("INSERT INTO media_assets (asset_id, thought_id, sync_id) VALUES ('f', ?, 'f')", {tomb});
    exec("INSERT INTO thought_drafts (thought_id, draft_body) VALUES (?, 'd')", {tomb});
    exec("INSERT INTO thought_drafts (thought_id, draft_body) VALUES (?, 'own')", {live});
    exec(
        "INSERT INTO recall_history_entries (engine_key, thought_id, thought_sync_id) VALUES "
        "('e', ?, 'dup')",
        {tomb});

    wait(service.backfillMissingSyncIds());
    EXPECT_EQ(integer("SELECT COUNT(*) FROM thoughts WHERE id = ?", {tomb}), 0);
    EXPECT_EQ(integer("SELECT thought_id FROM media_assets"), live);
    EXPECT_EQ(text("SELECT draft_body FROM thought_drafts WHERE thought_id = ?", {live}), "own");
    // One draft in total: the tombstone's draft is gone, not left pointing at a removed note.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM thought_drafts"), 1);
    EXPECT_EQ(integer("SELECT thought_id FROM recall_history_entries"), live);
    EXPECT_EQ(text("SELECT sync_id FROM thoughts WHERE id = ?", {live}), "dup");
    // The copy loses on version, 1 against 3, but it is live, so its body must survive. It draws
    // the first uuid, which shows that nothing else needed a new id.
    EXPECT_EQ(text("SELECT body || '|' || sync_id FROM thoughts WHERE id = ?", {copy}),
              "copy|uuid-1");
}

TEST_F(SyncIdServiceTest, DuplicateFoldersMergeTheirChildren) {
    const std::int64_t a =
        exec("INSERT INTO rivers (name, sync_id, version, deleted) VALUES ('a', 'r', 5, 0)");
    // Two losing folders rather than one, so the repair has to handle a group of three. One holds
    // a note and the other a subfolder, which checks both kinds of child link.
    const std::int64_t b =
        exec("INSERT INTO rivers (name, sync_id, version, deleted) VALUES ('b', 'r', 1, 1)");
    const std::int64_t c =
        exec("INSERT INTO rivers (name, sync_id, version, deleted) VALUES ('c', 'r', 1, 1)");
    exec("INSERT INTO thoughts (body, sync_id, river_id) VALUES ('n', 'n', ?)", {b});
    exec("INSERT INTO rivers (name, sync_id, parent_river_id) VALUES ('sub', 'sub', ?)", {c});
    wait(service.backfillMissingSyncIds());
    EXPECT_EQ(integer("SELECT COUNT(*) FROM rivers WHERE sync_id = 'r'"), 1);
    EXPECT_EQ(integer("SELECT river_id FROM thoughts"), a);
    EXPECT_EQ(integer("SELECT parent_river_id FROM rivers WHERE sync_id = 'sub'"), a);
}

TEST_F(SyncIdServiceTest, OverlappingCallsShareOneRunAndACleanDatabaseWritesNothing) {
    exec("INSERT INTO thoughts (body, sync_id) VALUES ('a', 'x')");
    // Both calls are made before either is waited on; the single device read shows that the second
    // joined the first.
    auto first = service.backfillMissingSyncIds();
    auto second = service.backfillMissingSyncIds();
    wait(std::move(first));
    wait(std::move(second));
    EXPECT_EQ(deviceReads, 1);
    // The note already has an id and no folder, so the run must not raise its version, which would
    // look like an edit.
    EXPECT_EQ(integer("SELECT version FROM thoughts"), 1);
    wait(service.backfillMissingSyncIds());
    EXPECT_EQ(deviceReads, 1);  // nothing missing: no device read, no write
}

TEST_F(SyncIdServiceTest, OptionalTablesMayBeMissingButAFailedStepIsRetried) {
    // This table stays missing to the end of the test, yet the last run completes, so its absence
    // is tolerated.
    exec("DROP TABLE notification_preferences");
    exec("INSERT INTO thoughts (body) VALUES ('a')");
    // This one is required: its absence makes the run throw, after the thoughts table has been
    // handled.
    exec("DROP TABLE custom_themes");
    EXPECT_THROW(wait(service.backfillMissingSyncIds()), db::SqliteException);
    EXPECT_FALSE(service.backfillCompleted());
    EXPECT_EQ(text("SELECT sync_id FROM thoughts"), "uuid-1");  // earlier tables keep their ids

    wait(db->run([](db::Session& s) { db::createCustomThemesTable(s); }));
    // The same service object must start a new run after a failure, not hand back the earlier
    // exception.
    wait(service.backfillMissingSyncIds());
    EXPECT_TRUE(service.backfillCompleted());
}

TEST_F(SyncIdServiceTest, EnsureGivesAnIdOnceAndRecapFormsNeedEveryPart) {
    const std::int64_t id = exec("INSERT INTO thoughts (body) VALUES ('a')");
    EXPECT_EQ(wait(service.ensureThoughtSyncId(id)), "uuid-1");
    // A second call returns the stored id; drawing again would give uuid-2.
    EXPECT_EQ(wait(service.ensureThoughtSyncId(id)), "uuid-1");
    EXPECT_EQ(recapMetricSyncId(" d ", "n", "dev"), "recap-metric:d:n:dev");
    // Parts are trimmed first, so a device of one space is empty and no id can be built.
    EXPECT_EQ(recapMetricSyncId("d", "n", " "), std::nullopt);
    // The period type is trimmed and lower-cased, so "Week " and "week" lead to the same id. An
    // unknown type such as "fortnight" gives none.
    EXPECT_EQ(recapCardSyncId("Week ", "2025"), "recap-card:week:2025");
    EXPECT_EQ(recapCardSyncId("fortnight", "2025"), std::nullopt);
}

}  // namespace
}  // namespace kestrova::cloud_sync
