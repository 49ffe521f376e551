#include "features/ai/chat/providers/ai_background_review_provider.h"

#include "core/log/debug_log.h"
#include "db/database_provider.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"
#include "features/ai/chat/services/ai_background_review_runner.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/harness/memory/ai_memory_providers.h"

namespace kestrova::ai {

const Provider<std::shared_ptr<AiBackgroundReviewNotifier>> aiBackgroundReviewProvider(
    [](Ref& ref) {
        AiBackgroundReviewNotifier::Ports ports;
        ports.database = ref.read(databaseProvider);
        // The Labs switch is read as each review starts, like each reply does.
        ports.runReview = [hooks = ref.read(aiRunAppHooksProvider)](
                              AiReviewJob job,
                              std::shared_ptr<AiBackgroundReviewNotifier::JobControl> control) {
            return runChatReview(std::move(job), std::move(control),
                                 hooks->foodNutrition && hooks->foodNutrition());
        };
        ports.nameChat = [](AiReviewContext context,
                            std::shared_ptr<AiBackgroundReviewNotifier::JobControl> control) {
            return nameChat(std::move(context), std::move(control));
        };
        ports.sensitiveHidden = ref.read(aiSensitiveHiddenReaderProvider);
        ref.container().read(aiChatRuntimeBusyProvider);
        ports.busy = ref.container().notifier(aiChatRuntimeBusyProvider);
        ports.logDiagnostic = [](const std::string& message) { debugLog(message); };
        ports.tracker = ref.read(aiReviewTrackerProvider);
        // A new title, memory or skill goes up with the chat tables' immediate upload.
        const auto hooks = ref.read(aiRunAppHooksProvider);
        ports.cloudSyncAllowed = [hooks] {
            return hooks->cloudSyncAllowed && hooks->cloudSyncAllowed();
        };
        ports.markTableChanged = [hooks](std::string table) {
            return ai::uploadChatTable(hooks, std::move(table));
        };
        // A review on the cloud spends credits, so the meter reads them again. A review that
        // ends after the container went (its run is not cut short) reads nothing.
        auto containerAlive = std::make_shared<bool>(true);
        ports.markCloudCreditsStale = [&container = ref.container(), containerAlive] {
            if (*containerAlive) {
                refreshCloudCredits(container);
            }
        };
        auto notifier = std::make_shared<AiBackgroundReviewNotifier>(std::move(ports));
        ref.onDispose([weak = std::weak_ptr<AiBackgroundReviewNotifier>(notifier), containerAlive] {
            *containerAlive = false;
            if (const auto n = weak.lock()) {
                n->dispose();
            }
        });
        return notifier;
    },
    {.name = "aiBackgroundReviewProvider"});

}  // namespace kestrova::ai
