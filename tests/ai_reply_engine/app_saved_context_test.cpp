// The saved-context check as the app's controller ports run it: memory from the conversation's
// side of the assistant's store, and the note index read from the profile's database.
#include <gtest/gtest.h>

#include "app/ai_reply_engine_wiring.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "features/ai/chat/services/ai_saved_context_check.h"
#include "hub_model_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Builds the checkpoint of a turn that started with the given memory, notes and folders, so a
// check can vary one of them and keep the rest. The titles and names are all "saved" while the
// database rows are called 'plan' and 'Work'; the first expectation still finds no change, so
// matching goes by id and not by these texts.
AiTurnCheckpoint savedWith(std::vector<std::string> memory, std::vector<std::int64_t> notes,
                           std::vector<std::int64_t> folders) {
    Json noteList = Json::array();
    for (const auto id : notes) {
        noteList.push_back({{"id", id}, {"title", "saved"}});
    }
    Json folderList = Json::array();
    for (const auto id : folders) {
        folderList.push_back({{"id", id}, {"name", "saved"}});
    }
    AiTurnCheckpointFields fields;
    fields.conversationId = "c1";
    fields.turnId = "t1";
    fields.replyMessageId = "1";
    fields.harnessState = std::make_shared<const Json>(
        Json{{"memorySnapshot",
              {{"memory", memory},
               {"user", Json::array()},
               {"sensitive", Json::array()},
               {"sensitiveChat", false}}},
             {"library", {{"index", {{"folders", folderList}, {"notes", noteList}}}}}});
    return AiTurnCheckpoint(std::move(fields));
}

TEST(AppSavedContext, ChecksTheProfilesNotesFoldersAndMemory) {
    HubModelFixture fixture;
    auto& container = fixture.container();
    const auto database = container.read(databaseProvider);
    // The insert yields the new row's id, which the note below needs as its river_id and the
    // checks need as the saved folder.
    const auto river = runUntilComplete(database->customInsert(
        "INSERT INTO rivers (name, sync_id, created_at, updated_at) VALUES ('Work', 'r1', 0, 0)",
        {}, {}));
    const auto note = runUntilComplete(database->customInsert(
        "INSERT INTO thoughts (body, sync_id, river_id) VALUES ('plan', 't1', ?)", {river}, {}));
    const auto ports = app::replyEnginePorts(container, "executor-check");
    ASSERT_TRUE(ports.validateSavedContext);
    const auto check = [&](AiTurnCheckpoint checkpoint) {
        return runUntilComplete(ports.validateSavedContext(std::move(checkpoint), false, {}));
    };
    EXPECT_EQ(check(savedWith({}, {note}, {river})), std::nullopt);
    // No row was inserted with id 99, so one missing note among the saved ones is enough to fail
    // the check.
    EXPECT_EQ(check(savedWith({}, {note, 99}, {river})), kSavedSourceGone);
    EXPECT_EQ(check(savedWith({}, {note}, {river + 50})), kSavedFolderChanged);
    // Nothing has written to the profile's memory, so one saved entry already differs from it;
    // note and folder still match, which leaves memory as the cause.
    EXPECT_EQ(check(savedWith({"prefers short answers"}, {note}, {river})), kSavedMemoryChanged);
}

}  // namespace
}  // namespace kestrova::ai::testing
