/*
 * Charges cloud costs to a conversation in an in-memory database, then checks which message row
 * took them and what credit total the conversation reports. Rows go in through raw SQL, so their
 * ids follow the order of insertion and the expected costs can be read by position.
 */
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "core/async/stream_iterator.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/ai/cloud/bridge/cloud_ai_bridge.h"
#include "features/ai/cloud/services/cloud_chat_credits.h"

namespace kestrova::ai {
namespace {

template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

TEST(CloudCostUpdate, ChargesTheNewestLiveAssistantMessage) {
    auto database = std::make_shared<db::AppDatabase>(":memory:");
    db::installSchemaCreation(*database);
    const auto add = [&](const char* conversation, const char* role, int deleted) {
        wait(database->customUpdate(
            "INSERT INTO ai_chat_messages (conversation_id, role, content, attachments_json, "
            "status, created_at, updated_at, deleted) VALUES (?, ?, 'x', '[]', 'complete', 0, 0, "
            "?)",
            {std::string(conversation), std::string(role), std::int64_t{deleted}},
            {{"ai_chat_messages", db::UpdateKind::insert}}));
    };
    add("c1", "assistant", 0);  // 1
    add("c1", "assistant", 0);  // 2: charged
    add("c1", "user", 0);       // 3
    add("c1", "assistant", 1);  // 4: deleted
    add("c2", "assistant", 0);  // 5: another conversation
    // The id may have spaces around it: both charges land on row 2 and add up, 125000 + 75000 =
    // 200000. A blank id charges nothing, so the 999 shows up in no row.
    wait(addConversationCloudCost(database, " c1 ", 125000));
    wait(addConversationCloudCost(database, "c1", 75000));
    wait(addConversationCloudCost(database, "  ", 999));
    const auto rows = wait(database->customSelect(
        "SELECT id, COALESCE(cloud_cost_nanousd, 0) AS cost FROM ai_chat_messages ORDER BY id"));
    std::vector<std::int64_t> costs;
    for (const auto& row : rows) {
        costs.push_back(row.read<std::int64_t>("cost"));
    }
    EXPECT_EQ(costs, (std::vector<std::int64_t>{0, 200000, 0, 0, 0}));

    // In credits, for the chat's usage line.
    EXPECT_EQ(wait(aiChatCreditsUsed(*database, "c1").first()), 1.0);
    // A conversation without messages still yields a first value, 0.0, while the 200000 booked on
    // c1 reads as 1.0 credit.
    EXPECT_EQ(wait(aiChatCreditsUsed(*database, "none").first()), 0.0);
}

}  // namespace
}  // namespace kestrova::ai
