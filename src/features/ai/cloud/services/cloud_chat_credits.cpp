#include "features/ai/cloud/services/cloud_chat_credits.h"

#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/tables/ai_chat_watches.h"
#include "features/ai/cloud/models/cloud_chat_model.h"

namespace kestrova::ai {

Stream<double> aiChatCreditsUsed(db::AppDatabase& database, std::string conversationId) {
    return db::watchConversationCloudCost(database, std::move(conversationId))
        .map([](std::int64_t nanoUsd) {
            return static_cast<double>(nanoUsd) / static_cast<double>(kNanoUsdPerCredit);
        });
}

const Family<StreamProvider<double>, std::string> aiChatCreditsUsedProvider =
    StreamProvider<double>::family<std::string>(
        [](Ref& ref, const std::string& conversationId) {
            return aiChatCreditsUsed(*ref.watch(databaseProvider), conversationId);
        },
        {.name = "aiChatCreditsUsedProvider", .autoDispose = true});

}  // namespace kestrova::ai
