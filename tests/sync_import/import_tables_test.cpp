// The other synced tables: chats and messages, attachments, note activity, the settings rows,
// notifications, assistant memory and skills, recaps and custom themes.
#include "import_test_support.h"

namespace kestrova::cloud_sync {
namespace {

using testing::at;
using testing::makeRow;
using testing::noteData;

// Hand-made cloud rows go through importRows, and SQL queries, the returned counters and
// deferredKeys then show how fields were trimmed, converted, defaulted or refused. Each test has
// its own fixture and database, but within a test later batches land on what earlier ones stored,
// so the order of the calls matters. A follow-up row meant to change a stored record carries a
// later time, in seconds after a common base, and often a higher version, so that it wins.
class TableImportTest : public testing::ImportDbTest {};

// The message names a chat that has not arrived, so a chat is created whose conversation_id is
// borrowed from the sync id, chat-1. When the real row brings conv, that chat is updated in place
// and the message must move with it, or it would point to a conversation that is gone.
TEST_F(TableImportTest, MessageBeforeItsChatMakesAPlaceholderTheChatRowLaterReplaces) {
    importRows({makeRow("ai_chat_messages", "m1",
                        {{"conversationSyncId", "chat-1"}, {"role", "user"}, {"content", "hi"}})});
    EXPECT_EQ(text("SELECT conversation_id FROM ai_chats WHERE sync_id = 'chat-1'"), "chat-1");
    EXPECT_EQ(text("SELECT conversation_id FROM ai_chat_messages WHERE sync_id = 'm1'"), "chat-1");
    importRows(
        {makeRow("ai_chats", "chat-1", {{"conversationId", "conv"}, {"title", " Plans "}}, 500)});
    EXPECT_EQ(text("SELECT title || '|' || conversation_id FROM ai_chats WHERE sync_id = 'chat-1'"),
              "Plans|conv");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_chats"), 1);
    EXPECT_EQ(text("SELECT conversation_id FROM ai_chat_messages WHERE sync_id = 'm1'"), "conv");
}

TEST_F(TableImportTest, ChatFoundByConversationTakesTheSyncIdAndComesBackFromDeletion) {
    // The local chat is a tombstone stamped with the base time in whole seconds, so the row at 500
    // seconds is newer. The two share only conversation id c; a match by sync id alone would find
    // nothing.
    exec(
        "INSERT INTO ai_chats (conversation_id, sync_id, deleted, updated_at) VALUES ('c', 'old', "
        "1, ?)",
        {at(0).epochMillis() / 1000});
    importRows({makeRow("ai_chats", "new", {{"conversationId", "c"}}, 500)});
    EXPECT_EQ(text("SELECT sync_id || '|' || deleted FROM ai_chats"), "new|0");
}

TEST_F(TableImportTest, MessageFieldsAbsentFromTheRowKeepTheirLocalValues) {
    importRows({makeRow("ai_chat_messages", "m",
                        {{"conversationSyncId", "c"},
                         {"content", "a"},
                         {"reasoningJson", "r"},
                         {"cloudCostNanousd", 12.7}})});
    // This row omits reasoningJson and cloudCostNanousd, so both stay while content changes from a
    // to b. The cost was cut from 12.7 to 12, unlike the counters and colours below, which round.
    importRows({makeRow("ai_chat_messages", "m", {{"conversationSyncId", "c"}, {"content", "b"}},
                        500, 2)});
    EXPECT_EQ(text("SELECT content || '|' || reasoning_json || '|' || cloud_cost_nanousd FROM "
                   "ai_chat_messages"),
              "b|r|12");
    const auto bad = importRows(
        {makeRow("ai_chat_messages", "m2", {{"conversationSyncId", "c"}, {"role", "robot"}})});
    EXPECT_EQ(bad.failedRows, 1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_chat_messages WHERE sync_id = 'm2'"), 0);
}

TEST_F(TableImportTest, FailedMessageTakesItsPlaceholderChatWithIt) {
    const auto counters = importRows({makeRow(
        "ai_chat_messages", "m", {{"conversationSyncId", "fresh"}, {"readTokenCount", "many"}})});
    EXPECT_EQ(counters.failedRows, 1);
    // The chat fresh exists only for this message, so a count of zero shows that a failed row
    // leaves nothing behind, even in another table.
    EXPECT_EQ(integer("SELECT COUNT(*) FROM ai_chats"), 0);
}

TEST_F(TableImportTest, AttachmentsFollowTheirNoteOrWaitForIt) {
    // Attachment a1 precedes its note n1 in the batch and is still attached, so their order inside
    // a batch does not matter. The note for a2 never comes, so a2 is held back and not stored
    // without an owner.
    importRows({
        makeRow("media_assets", "a1",
                {{"assetId", "file-1"},
                 {"thoughtSyncId", "n1"},
                 {"fileExtension", " .JPG "},
                 {"remoteObjectPath", "u/x"}}),
        makeRow("thoughts", "n1", noteData("x")),
        makeRow("media_assets", "a2", {{"assetId", "file-2"}, {"thoughtSyncId", "later"}}),
    });
    EXPECT_EQ(text("SELECT file_extension || '|' || status FROM media_assets WHERE sync_id = 'a1'"),
              "jpg|uploaded");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM media_assets WHERE sync_id = 'a2'"), 0);
    EXPECT_TRUE(deferredKeys.contains("media_assets::a2"));

    // Imitates a file already on this device after three retries. The next row brings a new remote
    // path and says nothing of local state: local_path survives, the status is downloaded and the
    // retry count returns to 0.
    exec("UPDATE media_assets SET local_path = '/m/file-1', download_retry_count = 3");
    importRows({makeRow("media_assets", "a1", {{"assetId", "file-1"}, {"remoteObjectPath", "u/y"}},
                        500, 2)});
    EXPECT_EQ(text("SELECT status || '|' || local_path || '|' || download_retry_count FROM "
                   "media_assets WHERE sync_id = 'a1'"),
              "downloaded|/m/file-1|0");
    importRows({makeRow("media_assets", "a1", {{"assetId", "file-1"}}, 900, 3, true)});
    EXPECT_EQ(text("SELECT status || '|' || deleted FROM media_assets WHERE sync_id = 'a1'"),
              "missing|1");
    EXPECT_TRUE(db::isSqlNull(scalar("SELECT local_path FROM media_assets WHERE sync_id = 'a1'")));
}

TEST_F(TableImportTest, ActivityCountersAreReplacedNotAdded) {
    importRows({makeRow("thoughts", "n", noteData("x")),
                makeRow("thought_activities", "act", {{"thoughtSyncId", "n"}, {"editCount", 7}})});
    struct Case {
        Json value;
        std::int64_t stored;
    };
    // The cases run in order and lean on each other: 4.6 rounds to 5, and the two after it expect
    // 5 because an absent or unreadable count leaves the stored one alone.
    const std::vector<Case> cases = {{3, 3}, {"12", 12}, {4.6, 5}, {Json(), 5}, {"x", 5}};
    int seconds = 500;
    for (const Case& c : cases) {
        Json data = {{"thoughtSyncId", "n"}};
        if (!c.value.is_null()) {
            data["editCount"] = c.value;
        }
        // The same number serves as time and version, 500, then 1000 and so on, so each row is
        // newer than the last.
        importRows({makeRow("thought_activities", "act", data, seconds, seconds)});
        seconds += 500;
        EXPECT_EQ(integer("SELECT edit_count FROM thought_activities"), c.stored) << c.value.dump();
    }
    importRows({makeRow("thought_activities", "lost", {{"thoughtSyncId", "nobody"}})});
    EXPECT_TRUE(deferredKeys.contains("thought_activities::lost"));
}

TEST_F(TableImportTest, SettingsSingletonWinsAndOnlyImagesAndOpacitiesTravel) {
    exec("INSERT INTO user_settings (sync_id, theme_name, updated_at) VALUES (NULL, 'eclipse', ?)",
         {at(0).epochMillis() / 1000});
    // Three rows compete for one record. The row called other is the newest at 900 seconds but
    // loses to the singleton id, and the singleton row at 400 beats the one at 100, so the opacity
    // ends at 1. The local row without a sync id is adopted, not joined by a second one.
    const auto counters = importRows({
        makeRow("user_settings", "__singleton__", {{"creativeBackgroundOpacity", 0.5}}, 100),
        makeRow("user_settings", "other", {{"creativeBackgroundOpacity", 0.9}}, 900),
        makeRow(
            "user_settings", "__singleton__",
            {{"creativeBackgroundOpacity", 1}, {"themeName", "x"}, {"midnightBackground", "AQID"}},
            400),
    });
    EXPECT_EQ(counters.imported, 1);
    EXPECT_EQ(counters.processed, 3);
    const auto rows = query("SELECT * FROM user_settings");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().read<std::string>("theme_name"), "eclipse");
    EXPECT_EQ(rows.front().read<std::string>("sync_id"), "__singleton__");
    EXPECT_DOUBLE_EQ(rows.front().read<double>("creative_background_opacity"), 1.0);
    EXPECT_DOUBLE_EQ(rows.front().read<double>("snowfall_background_opacity"), 0.3);
    EXPECT_EQ(rows.front().read<db::Blob>("midnight_background"), (db::Blob{1, 2, 3}));

    const auto bad = importRows(
        {makeRow("user_settings", "__singleton__", {{"creativeBackgroundOpacity", "half"}}, 2000)});
    EXPECT_EQ(bad.failedRows, 1);
}

TEST_F(TableImportTest, NotificationPreferencesKeepDefaultsForAbsentSwitches) {
    // The row arrives with id x but is stored under the fixed sync id. In the result, 10 is two
    // switches side by side: notifications on by default, events off as sent. The lead list loses
    // the repeated 60 and the negative -5 and runs from largest to smallest, giving 1440,60.
    importRows(
        {makeRow("notification_preferences", "x",
                 {{"eventEnabled", false}, {"dueAdditionalLeadMinutes", {60, 1440, 60, -5}}})});
    EXPECT_EQ(text("SELECT sync_id || '|' || id || '|' || notifications_enabled || event_enabled "
                   "|| '|' || event_lead_minutes || '|' || due_additional_lead_minutes FROM "
                   "notification_preferences"),
              "__singleton__|1|10|30|1440,60");
    struct Case {
        Json value;
        const char* stored;
    };
    const std::vector<Case> cases = {{"15, x ,120", "120,15"}, {7, ""}, {"  ", ""}};
    int seconds = 500;
    for (const Case& c : cases) {
        importRows({makeRow("notification_preferences", "__singleton__",
                            {{"dueAdditionalLeadMinutes", c.value}}, seconds)});
        seconds += 500;
        EXPECT_EQ(text("SELECT due_additional_lead_minutes FROM notification_preferences"),
                  c.stored);
    }
    // Even the newest tombstone leaves the preferences live, since the table must keep its one
    // record.
    importRows(
        {makeRow("notification_preferences", "__singleton__", Json::object(), 9000, 1, true)});
    EXPECT_EQ(integer("SELECT COUNT(*) FROM notification_preferences WHERE deleted = 0"), 1);
}

TEST_F(TableImportTest, OccurrencesUseTheUpdateTimeWhenNotFired) {
    // Row o1 has no fired time, so fired_at takes the row's update time in milliseconds, not its
    // fireAt of 1000. Row o2 has an unaccepted type and is not stored.
    importRows({makeRow("notification_occurrences", "o1",
                        {{"thoughtSyncId", "n"}, {"occurrenceType", "due"}, {"fireAt", 1000}}),
                makeRow("notification_occurrences", "o2",
                        {{"thoughtSyncId", "n"}, {"occurrenceType", "nope"}, {"fireAt", 5}})});
    EXPECT_EQ(integer("SELECT fired_at FROM notification_occurrences WHERE sync_id = 'o1'"),
              at(0).epochMillis());
    EXPECT_EQ(integer("SELECT COUNT(*) FROM notification_occurrences WHERE sync_id = 'o2'"), 0);
}

TEST_F(TableImportTest, MemoryAndSkillRules) {
    // Target " user " is trimmed before it is judged, and m3 is stored in spite of its blank
    // content, as a tombstone. In the skill's file map the names are sorted and n is dropped, its
    // value not being text.
    importRows({
        makeRow("ai_memory_entries", "m1", {{"target", "Memory"}, {"content", "x"}}),
        makeRow("ai_memory_entries", "m2", {{"target", " user "}, {"content", "likes tea"}}),
        makeRow("ai_memory_entries", "m3", {{"target", "user"}, {"content", " "}}, 0, 1, true),
        makeRow("ai_skills", "s1",
                {{"name", "write"},
                 {"content", "c"},
                 {"filesJson", R"({"b.md":"B","a.md":"A","n":1})"}}),
    });
    EXPECT_EQ(text("SELECT group_concat(sync_id || ':' || target || ':' || deleted) FROM "
                   "(SELECT * FROM ai_memory_entries ORDER BY sync_id)"),
              "m2:user:0,m3:user:1");
    EXPECT_EQ(text("SELECT files_json FROM ai_skills"), R"({"a.md":"A","b.md":"B"})");
    // Same name, new sync id: the local skill takes the content and the incoming id.
    importRows({makeRow("ai_skills", "s2", {{"name", "write"}, {"content", "newer"}}, 500, 2)});
    EXPECT_EQ(text("SELECT sync_id || '|' || content FROM ai_skills"), "s2|newer");
}

TEST_F(TableImportTest, RecapRowsMatchByNaturalKeyAndKeepTheEarliestView) {
    // The period type is trimmed and lowercased, so that both spellings of week give one key. The
    // unknown quality odd falls back to full, and the missing source mode becomes exact.
    importRows({makeRow("recap_cards", "recap-card:week:2025-01-06",
                        {{"periodType", " Week "},
                         {"periodStartDay", "2025-01-06"},
                         {"periodEndDay", "2025-01-12"},
                         {"viewedAtEpoch", 300},
                         {"statsJson", {{"a", 1}}},
                         {"quality", "odd"}})});
    EXPECT_EQ(
        text("SELECT period_type || '|' || quality || '|' || source_mode || '|' || stats_json "
             "FROM recap_cards"),
        "week|full|exact|{\"a\":1}");
    // A different sync id with the same period matches the stored card, which takes the new id.
    // The view time becomes the smaller of 300 and 100, although 100 arrived later.
    importRows({makeRow("recap_cards", "other-id",
                        {{"periodType", "week"},
                         {"periodStartDay", "2025-01-06"},
                         {"periodEndDay", "2025-01-12"},
                         {"viewedAtEpoch", 100}},
                        500, 2)});
    EXPECT_EQ(text("SELECT sync_id || '|' || viewed_at FROM recap_cards"), "other-id|100");

    importRows({makeRow("recap_daily_thought_metrics", "m",
                        {{"dayKey", "2025-01-06"},
                         {"deviceId", "d"},
                         {"thoughtSyncId", "n"},
                         {"readMs", 2000},
                         {"riverSyncId", " "}}),
                makeRow("recap_daily_thought_metrics", "no-device",
                        {{"dayKey", "2025-01-06"}, {"thoughtSyncId", "n"}})});
    // Read time is replaced, not summed: 2000 becomes 500 once m2 matches the same day, device and
    // note.
    importRows({makeRow(
        "recap_daily_thought_metrics", "m2",
        {{"dayKey", "2025-01-06"}, {"deviceId", "d"}, {"thoughtSyncId", "n"}, {"readMs", 500}}, 500,
        2)});
    EXPECT_EQ(text("SELECT sync_id || '|' || read_ms || '|' || (river_sync_id IS NULL) FROM "
                   "recap_daily_thought_metrics"),
              "m2|500|1");
}

TEST_F(TableImportTest, CustomThemesDefaultTombstoneAndRevive) {
    // Colours may come as text or fractions: 123 is parsed and 2.6 rounds to 3. The absent note
    // and outline colours take the primary colour, while the link colour has its own default,
    // which a signed 32-bit integer could not hold.
    importRows({makeRow("custom_themes", "t1", {{"primaryColor", "123"}, {"taskColor", 2.6}}),
                makeRow("custom_themes", "t2", Json::object(), 0, 1, true)});
    EXPECT_EQ(text("SELECT name || '|' || base_theme_name || '|' || note_color || '|' || "
                   "new_thought_outline_color || '|' || task_color || '|' || link_color FROM "
                   "custom_themes WHERE sync_id = 't1'"),
              "Custom Theme|eclipse|123|123|3|4287587316");
    EXPECT_EQ(integer("SELECT deleted FROM custom_themes WHERE sync_id = 't2'"), 1);
    EXPECT_EQ(integer("SELECT created_at FROM custom_themes WHERE sync_id = 't1'"),
              at(0).epochMillis());

    // Raw SQL tells no watcher by itself: the pass names the table, so the theme settings read
    // it again.
    int reads = 0;
    auto watching = db->watchCustom("SELECT COUNT(*) FROM custom_themes", {}, {"custom_themes"})
                        .listen([&reads](std::vector<db::ResultRow>) { ++reads; });
    // The first read must be over before the import starts; otherwise one read could cover both
    // states and the count would stay at 1.
    ASSERT_TRUE(wait(testing::waitFor([&] { return reads == 1; })));
    importRows({makeRow("custom_themes", "t2", {{"name", "Back"}}, 500, 2)});
    EXPECT_EQ(text("SELECT name || '|' || deleted FROM custom_themes WHERE sync_id = 't2'"),
              "Back|0");
    EXPECT_TRUE(wait(testing::waitFor([&] { return reads == 2; })));
    // The listener refers to the local counter, so it must be cancelled before the test returns.
    watching.cancel();
}

TEST_F(TableImportTest, UnknownTablesAndVectorsAreSkippedWithoutWrites) {
    const auto counters = importRows({makeRow("semantic_vectors", "v", Json::object()),
                                      makeRow("mystery", "x", Json::object())});
    EXPECT_EQ(counters.skipped, 2);
    EXPECT_EQ(counters.imported, 0);
    EXPECT_EQ(counters.failedRows, 0);
}

}  // namespace
}  // namespace kestrova::cloud_sync
