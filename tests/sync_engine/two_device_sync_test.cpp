// Two and three devices on one account: content travels both ways, deletions and conflicts
// settle, and the pass keeps its cursors and status in the bookkeeping row.
#include "features/home_screen/logic/note_row_content.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using TwoDeviceSync = SyncEngineTest;

std::int64_t addFolder(SyncDevice& d, const std::string& name) {
    const DateTime now = DateTime::nowUtc();
    return wait(d.database->customInsert(
        "INSERT INTO rivers (name, sync_id, created_at, updated_at, version, "
        "last_writer_device_id) VALUES (?, ?, ?, ?, 1, ?)",
        {db::toSqlValue(name), db::toSqlValue(db::AppDatabase::generateUuid()), db::toSqlValue(now),
         db::toSqlValue(now), db::toSqlValue(d.deviceId())},
        {db::TableUpdate{"rivers", db::UpdateKind::insert}}));
}

void addChatWithMessage(SyncDevice& d, const std::string& conversation, const std::string& text) {
    const DateTime now = DateTime::nowUtc();
    wait(d.database->customInsert(
        "INSERT INTO ai_chats (conversation_id, title, sync_id, created_at, updated_at, version, "
        "last_writer_device_id) VALUES (?, 'Chat', ?, ?, ?, 1, ?)",
        {db::toSqlValue(conversation), db::toSqlValue(db::AppDatabase::generateUuid()),
         db::toSqlValue(now), db::toSqlValue(now), db::toSqlValue(d.deviceId())},
        {db::TableUpdate{"ai_chats", db::UpdateKind::insert}}));
    wait(d.database->customInsert(
        "INSERT INTO ai_chat_messages (conversation_id, role, content, attachments_json, status, "
        "sync_id, created_at, updated_at, version, last_writer_device_id) "
        "VALUES (?, 'user', ?, '[]', 'complete', ?, ?, ?, 1, ?)",
        {db::toSqlValue(conversation), db::toSqlValue(text),
         db::toSqlValue(db::AppDatabase::generateUuid()), db::toSqlValue(now), db::toSqlValue(now),
         db::toSqlValue(d.deviceId())},
        {db::TableUpdate{"ai_chat_messages", db::UpdateKind::insert}}));
}

TEST_F(TwoDeviceSync, NotesFoldersAndChatsTravelBothWays) {
    auto a = addDevice();
    auto b = addDevice();
    const std::int64_t folder = addFolder(*a, "Garden");
    const std::string note = a->createNote("tomatoes need staking", folder);
    addChatWithMessage(*a, "conv-1", "what to plant in May?");

    const SyncResult first = a->sync();
    ASSERT_TRUE(isSuccess(first)) << describe(first);
    EXPECT_EQ(std::get<SyncSuccess>(first).message, "Downloaded 0 rows, uploaded 4 rows");
    EXPECT_EQ(lastSyncStatus(*a), "success:");

    const SyncResult second = b->sync();
    ASSERT_TRUE(isSuccess(second)) << describe(second);
    EXPECT_EQ(b->noteBody(note), "tomatoes need staking");
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM thoughts t JOIN rivers r ON t.river_id = r.id "
                       "WHERE r.name = 'Garden'"),
              1);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM ai_chat_messages m JOIN ai_chats c ON "
                       "c.conversation_id = m.conversation_id WHERE m.content = ?",
                       {db::toSqlValue(std::string("what to plant in May?"))}),
              1);

    b->editNote(note, "tomatoes need staking and water",
                DateTime::nowUtc().add(Duration(5'000'000)));
    ASSERT_TRUE(isSuccess(b->sync()));
    const SyncResult back = a->sync();
    ASSERT_TRUE(isSuccess(back)) << describe(back);
    EXPECT_EQ(a->noteBody(note), "tomatoes need staking and water");

    // b's own edit comes back once with the sequence; after that, nothing new anywhere: a quiet
    // pass that reports zeros and nothing else.
    ASSERT_TRUE(isSuccess(b->sync()));
    const SyncResult quiet = b->sync();
    ASSERT_TRUE(isSuccess(quiet)) << describe(quiet);
    EXPECT_EQ(std::get<SyncSuccess>(quiet).items, 0);
    EXPECT_EQ(std::get<SyncSuccess>(quiet).message, "Downloaded 0 rows, uploaded 0 rows");
}

TEST_F(TwoDeviceSync, DeletionReachesTheOtherDevice) {
    auto a = addDevice();
    auto b = addDevice();
    const std::string note = a->createNote("shopping list");
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));
    ASSERT_EQ(b->noteBody(note), "shopping list");

    a->deleteNote(note, DateTime::nowUtc().add(Duration(5'000'000)));
    ASSERT_TRUE(isSuccess(a->sync()));
    const SyncResult pulled = b->sync();
    ASSERT_TRUE(isSuccess(pulled)) << describe(pulled);
    EXPECT_TRUE(b->noteDeleted(note));
}

// An older backend: no compare-and-set procedure and no versions in its table. Notes and their
// edits still travel both ways, by the plain upsert against the cloud's times.
TEST_F(TwoDeviceSync, ABackendWithoutVersionsStillCarriesNotesAndEdits) {
    auto switches = server->switches();
    switches.missingCasProcedure = true;
    switches.missingColumns = {"row_version"};
    server->setSwitches(switches);
    auto a = addDevice();
    auto b = addDevice();
    const std::string note = a->createNote("on an older server");
    const SyncResult sent = a->sync();
    ASSERT_TRUE(isSuccess(sent)) << describe(sent);
    const SyncResult got = b->sync();
    ASSERT_TRUE(isSuccess(got)) << describe(got);
    EXPECT_EQ(b->noteBody(note), "on an older server");

    b->editNote(note, "edited on the other device", DateTime::nowUtc().add(Duration(5'000'000)));
    ASSERT_TRUE(isSuccess(b->sync()));
    const SyncResult back = a->sync();
    ASSERT_TRUE(isSuccess(back)) << describe(back);
    EXPECT_EQ(a->noteBody(note), "edited on the other device");
    ASSERT_TRUE(isSuccess(a->sync()));  // re-listed inside the cursor overlap: a replay
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM thoughts WHERE title LIKE '%conflicted copy%'"), 0);
}

// The copy a device keeps of its own text that a newer cloud version replaced or deleted.
struct ConflictCopy {
    std::string syncId, title, body;
};
std::vector<ConflictCopy> conflictCopies(SyncDevice& d) {
    std::vector<ConflictCopy> copies;
    for (const auto& row : wait(d.database->customSelect(
             "SELECT sync_id, title, body FROM thoughts WHERE deleted = 0 AND title LIKE "
             "'%(conflicted copy from %)' ORDER BY id"))) {
        copies.push_back({row.read<std::string>("sync_id"), row.read<std::string>("title"),
                          row.read<std::string>("body")});
    }
    return copies;
}

// The download runs before the upload, so the newer cloud edit wins the merge (newest wins);
// the offline edit it replaces, which never reached the cloud, stays as a note of its own beside
// it, recorded as the conflict's copy, announced once, and synced like any note.
TEST_F(TwoDeviceSync, OfflineEditsOnBothKeepBothTexts) {
    auto a = addDevice();
    auto b = addDevice();
    const std::string note = a->createNote("draft");
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));

    // Both edit offline; b's edit is later and reaches the cloud first.
    const DateTime now = DateTime::nowUtc();
    a->editNote(note, "Heron nesting season, offline edit on a", now.add(Duration(10'000'000)));
    b->editNote(note, "edit on b", now.add(Duration(20'000'000)));
    ASSERT_TRUE(isSuccess(b->sync()));

    const SyncResult settled = a->sync();
    ASSERT_TRUE(std::holds_alternative<SyncConflict>(settled)) << describe(settled);
    EXPECT_EQ(a->noteBody(note), "edit on b");
    const auto copies = conflictCopies(*a);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].body, "Heron nesting season, offline edit on a");
    // Named after the computer that kept it, which reads right on the other one too.
    EXPECT_EQ(copies[0].title,
              "Heron nesting season, offline edit on a (conflicted copy from "
              "Computer 0)");
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM sync_conflict_events WHERE table_name = 'thoughts' "
                       "AND row_id = ? AND local_copy_sync_id = ?",
                       {db::toSqlValue(note), db::toSqlValue(copies[0].syncId)}),
              1);
    ASSERT_EQ(a->indicator->issues.size(), 1u);
    EXPECT_TRUE(a->indicator->issues[0].second);
    EXPECT_NE(a->indicator->issues[0].first.find("conflicted copy"), std::string::npos);
    // The undo history still has it too.
    EXPECT_EQ(a->count("SELECT COUNT(*) FROM thought_editor_history_entries h JOIN thoughts t ON "
                       "t.id = h.thought_id WHERE t.sync_id = ? AND h.body = ?",
                       {db::toSqlValue(note),
                        db::toSqlValue(std::string("Heron nesting season, offline edit on a"))}),
              1);

    // The copy reaches b; nobody's next pass makes another one.
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->noteBody(copies[0].syncId), "Heron nesting season, offline edit on a");
    // b is told too, in its own words (the other device kept the copy), once, and keeps it.
    ASSERT_EQ(b->indicator->conflictNotices.size(), 1u);
    EXPECT_EQ(b->indicator->conflictNotices[0], receivedConflictCopiesMessage(1));
    EXPECT_EQ(lastSyncStatus(*b), "success:");
    // In both lists the row reads as the copy, not as a second row of the original's text.
    for (SyncDevice* d : {a.get(), b.get()}) {
        const auto rows =
            wait(d->database->customSelect("SELECT title, preview FROM thoughts WHERE sync_id = ?",
                                           {db::toSqlValue(copies[0].syncId)}));
        ASSERT_EQ(rows.size(), 1u);
        db::Thought row;
        row.title = rows[0].read<std::string>("title");
        if (const auto* preview = std::get_if<std::string>(&rows[0].value(1))) {
            row.preview = *preview;
        }
        EXPECT_EQ(home::rowLabel(row, false, 0), copies[0].title);
    }
    EXPECT_EQ(b->noteBody(note), "edit on b");
    ASSERT_TRUE(isSuccess(a->sync()));
    EXPECT_EQ(conflictCopies(*a).size(), 1u);
    EXPECT_EQ(conflictCopies(*b).size(), 1u);  // a's copy, and none of b's own
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->indicator->conflictNotices.size(), 1u);  // no notice for a copy already here
}

TEST_F(TwoDeviceSync, ADeleteOfAnEditNeverSentKeepsTheEditsText) {
    auto a = addDevice();
    auto b = addDevice();
    const std::string note = a->createNote("packing list");
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));

    const DateTime now = DateTime::nowUtc();
    a->editNote(note, "packing list: tent, stove, map", now.add(Duration(10'000'000)));
    b->deleteNote(note, now.add(Duration(20'000'000)));
    ASSERT_TRUE(isSuccess(b->sync()));

    const SyncResult settled = a->sync();
    ASSERT_TRUE(std::holds_alternative<SyncConflict>(settled)) << describe(settled);
    EXPECT_TRUE(a->noteDeleted(note));
    const auto copies = conflictCopies(*a);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].body, "packing list: tent, stove, map");
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->noteBody(copies[0].syncId), "packing list: tent, stove, map");
}

// Edits that took turns through the cloud replace each other with no copy.
TEST_F(TwoDeviceSync, EditsThatReachedTheCloudMakeNoCopies) {
    auto a = addDevice();
    auto b = addDevice();
    const std::string note = a->createNote("one");
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));
    const DateTime now = DateTime::nowUtc();
    a->editNote(note, "two", now.add(Duration(10'000'000)));
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));
    b->editNote(note, "three", now.add(Duration(20'000'000)));
    ASSERT_TRUE(isSuccess(b->sync()));
    b->deleteNote(note, now.add(Duration(30'000'000)));
    ASSERT_TRUE(isSuccess(b->sync()));

    const SyncResult settled = a->sync();
    ASSERT_TRUE(isSuccess(settled)) << describe(settled);
    EXPECT_TRUE(a->noteDeleted(note));
    EXPECT_TRUE(conflictCopies(*a).empty());
    for (const auto& [message, visible] : a->indicator->issues) {
        EXPECT_EQ(message.find("conflicted copy"), std::string::npos) << message;
    }
}

// The watcher queued a note while a pass held it, and the pass sent the note itself: the queue
// no longer counts it as waiting, so another device's later edit replaces it with no copy.
TEST_F(TwoDeviceSync, ANoteQueuedByTheWatcherAndSentByAPassMakesNoCopy) {
    auto a = addDevice();
    auto b = addDevice();
    const std::string note = a->createNote("Beans.");
    const auto key = wait(a->passwords->getOrDeriveKey(a->password));
    ExportRequest request;
    request.localDeviceId = a->deviceId();
    request.restrictToLocalWriter = true;
    wait(a->outbox->enqueue(wait(a->exporter->exportDelta(key, request))));
    ASSERT_EQ(wait(a->outbox->queuedKeys()).size(), 1u);
    ASSERT_TRUE(isSuccess(a->sync()));
    EXPECT_TRUE(wait(a->outbox->queuedKeys()).empty());

    ASSERT_TRUE(isSuccess(b->sync()));
    b->editNote(note, "Beans.Sunflowers by the fence",
                DateTime::nowUtc().add(Duration(10'000'000)));
    ASSERT_TRUE(isSuccess(b->sync()));
    const SyncResult settled = a->sync();
    EXPECT_TRUE(isSuccess(settled)) << describe(settled);
    EXPECT_EQ(a->noteBody(note), "Beans.Sunflowers by the fence");
    EXPECT_TRUE(conflictCopies(*a).empty());
}

TEST_F(TwoDeviceSync, ForcedFullSyncDownloadsEverythingAgain) {
    auto a = addDevice();
    auto b = addDevice();
    a->createNote("one");
    a->createNote("two");
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));
    const SyncResult incremental = b->sync();
    EXPECT_EQ(std::get<SyncSuccess>(incremental).message, "Downloaded 0 rows, uploaded 0 rows");
    const SyncResult full = b->sync(SyncActivitySource::manual, true);
    ASSERT_TRUE(isSuccess(full)) << describe(full);
    EXPECT_EQ(std::get<SyncSuccess>(full).message, "Downloaded 2 rows, uploaded 0 rows");
}

TEST_F(TwoDeviceSync, NoSignedInUserStopsBeforeAnyTransfer) {
    auto a = addDevice();
    wait(a->client->auth().signOut());
    const SyncResult result = a->sync();
    ASSERT_TRUE(std::holds_alternative<SyncError>(result));
    EXPECT_EQ(std::get<SyncError>(result).message, "User not authenticated");
    EXPECT_EQ(std::get<SyncError>(result).code, SyncErrorCode::sessionExpired);
    EXPECT_EQ(a->indicator->reauth, std::vector<std::string>{"Please sign in to sync your data."});
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing

namespace kestrova::cloud_sync::testing {
namespace {

// Another account signing in on a device that holds the first account's notes: sync pauses with
// a mismatch instead of mixing the two libraries.
TEST_F(TwoDeviceSync, AnotherAccountOnTheSameDeviceIsPaused) {
    auto a = addDevice();
    a->createNote("first account's note");
    ASSERT_TRUE(isSuccess(a->sync()));
    wait(a->client->auth().signOut());
    wait(a->client->auth().signUp("second@example.com", "correct horse"));
    const SyncResult result = a->sync();
    ASSERT_TRUE(std::holds_alternative<SyncError>(result)) << describe(result);
    EXPECT_EQ(std::get<SyncError>(result).message, "ACCOUNT_MISMATCH");
    EXPECT_EQ(std::get<SyncError>(result).code, SyncErrorCode::accountMismatch);
    ASSERT_TRUE(a->mismatches->current());
    EXPECT_EQ(a->mismatches->current()->owner.email, "sync@example.com");
}

// Notes from before ownership was recorded, last asked to sync for the first account: when a
// second account signs in, its first-sync prompt names it as last asked before its first pass
// runs. The owner recorded at the change of account keeps that pass from sending the notes up.
TEST_F(TwoDeviceSync, NotesWithoutARecordedOwnerKeepTheirAccountThroughAnotherAccountsPrompt) {
    auto a = addDevice();
    a->createNote("first account's note");
    const std::string firstUser = a->client->auth().currentSession()->user.id;
    const auto lastAsked = [&](const std::string& user) {
        wait(a->database->customInsert(
            "INSERT INTO user_settings (last_sync_prompt_user_id, updated_at, version) VALUES (?, "
            "?, 1)",
            {db::toSqlValue(user), db::toSqlValue(DateTime::nowUtc())}, {}));
    };
    lastAsked(firstUser);
    wait(a->client->auth().signOut());
    wait(a->client->auth().signUp("second@example.com", "correct horse"));
    a->ownerGuard->rememberLastAccount();
    lastAsked(a->client->auth().currentSession()->user.id);

    const SyncResult result = a->sync();
    ASSERT_TRUE(std::holds_alternative<SyncError>(result)) << describe(result);
    EXPECT_EQ(std::get<SyncError>(result).code, SyncErrorCode::accountMismatch);
    ASSERT_TRUE(a->mismatches->current());
    EXPECT_EQ(a->mismatches->current()->owner.userId, firstUser);
    EXPECT_EQ(a->preferences->getString(kOwnerUserIdKey), firstUser);
}

// The sign-out summary's look at the owner: an owner only the notes name (no record, as older
// data has) is found, and the look records and reports nothing.
TEST_F(TwoDeviceSync, APeekAtTheOwnerFindsOneTheNotesNameAndChangesNothing) {
    auto a = addDevice();
    a->createNote("first account's note");
    const std::string firstUser = a->client->auth().currentSession()->user.id;
    wait(a->database->customInsert(
        "INSERT INTO user_settings (last_sync_prompt_user_id, updated_at, version) VALUES (?, ?, "
        "1)",
        {db::toSqlValue(firstUser), db::toSqlValue(DateTime::nowUtc())}, {}));
    wait(a->client->auth().signOut());
    wait(a->client->auth().signUp("second@example.com", "correct horse"));
    const std::string secondUser = a->client->auth().currentSession()->user.id;

    const auto peeked = wait(a->ownerGuard->peekMismatch(secondUser));
    ASSERT_TRUE(peeked.has_value());
    EXPECT_EQ(peeked->owner.userId, firstUser);
    EXPECT_FALSE(a->preferences->getString(kOwnerUserIdKey).has_value());
    EXPECT_FALSE(a->mismatches->current());
    EXPECT_FALSE(wait(a->ownerGuard->peekMismatch(firstUser)).has_value());
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing

namespace kestrova::cloud_sync::testing {
namespace {

TEST_F(TwoDeviceSync, NoteActivityTravelsWithItsNote) {
    auto a = addDevice();
    auto b = addDevice();
    const std::string note = a->createNote("read often");
    const DateTime now = DateTime::nowUtc();
    wait(a->database->customInsert(
        "INSERT INTO thought_activities (thought_id, edit_count, open_count, sync_id, created_at, "
        "updated_at, version, last_writer_device_id) VALUES ((SELECT id FROM thoughts WHERE "
        "sync_id = ?), 4, 9, 'activity-1', ?, ?, 1, ?)",
        {db::toSqlValue(note), db::toSqlValue(now), db::toSqlValue(now),
         db::toSqlValue(a->deviceId())},
        {db::TableUpdate{"thought_activities", db::UpdateKind::insert}}));
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->count("SELECT open_count FROM thought_activities a JOIN thoughts t ON "
                       "t.id = a.thought_id WHERE t.sync_id = ?",
                       {db::toSqlValue(note)}),
              9);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing

namespace kestrova::cloud_sync::testing {
namespace {

TEST_F(TwoDeviceSync, MemoryEntriesSkillsAndTheCompanionTravel) {
    auto a = addDevice();
    auto b = addDevice();
    const std::int64_t now = DateTime::nowUtc().epochMillis();
    wait(a->database->customInsert(
        "INSERT INTO ai_memory_entries (sync_id, target, content, created_at, updated_at, "
        "version, last_writer_device_id) VALUES ('m1', 'user', 'likes tea', ?, ?, 1, ?)",
        {db::toSqlValue(now), db::toSqlValue(now), db::toSqlValue(a->deviceId())},
        {db::TableUpdate{"ai_memory_entries", db::UpdateKind::insert}}));
    wait(a->database->customInsert(
        "INSERT INTO ai_skills (sync_id, name, content, created_at, updated_at, version, "
        "last_writer_device_id) VALUES ('s1', 'summarise', 'be brief', ?, ?, 1, ?)",
        {db::toSqlValue(now), db::toSqlValue(now), db::toSqlValue(a->deviceId())},
        {db::TableUpdate{"ai_skills", db::UpdateKind::insert}}));
    wait(a->database->customInsert(
        "INSERT INTO companion_friendship (sync_id, bat, cat, created_at, updated_at, version, "
        "last_writer_device_id) VALUES ('local-companion', 3, 5, ?, ?, 1, ?)",
        {db::toSqlValue(now), db::toSqlValue(now), db::toSqlValue(a->deviceId())},
        {db::TableUpdate{"companion_friendship", db::UpdateKind::insert}}));
    const SyncResult up = a->sync();
    ASSERT_TRUE(isSuccess(up)) << describe(up);
    ASSERT_TRUE(isSuccess(b->sync()));
    EXPECT_EQ(b->count("SELECT cat FROM companion_friendship"), 5);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM ai_memory_entries WHERE content = 'likes tea'"), 1);
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM ai_skills WHERE name = 'summarise'"), 1);
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
