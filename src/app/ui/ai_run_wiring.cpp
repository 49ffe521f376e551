#include "app/ui/ai_run_wiring.h"

#include <unistd.h>

#include <fstream>

#include "app/ai_reply_engine_notes.h"
#include "app/ui/lifecycle_mapping.h"
#include "core/async/run_until_complete.h"
#include "core/platform/app_directories.h"
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/chat/providers/ai_background_review_provider.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/settings_screen/models/settings_preferences.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {
namespace {

Task<void> uploadWith(std::function<Task<void>()> upload) {
    if (upload) {
        auto uploading = upload();
        co_await std::move(uploading);
    }
}

// The launcher locks the profile for its process and writes that process's id into the lock
// file: when it is ours, no other process writes this profile.
bool profileLockedByThisProcess() {
    try {
        std::ifstream in(applicationSupportDirectory() / ".lock");
        long pid = 0;
        return static_cast<bool>(in >> pid) && pid == static_cast<long>(::getpid());
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void connectAiRunCoordinator(RootServices& services, ProviderContainer& container,
                             std::function<std::optional<AppLifecycleState>()> lifecycle,
                             AiChatSyncLink sync) {
    const auto hooks = container.read(ai::aiRunAppHooksProvider);
    // The watcher has heard the chat write already; the upload only skips its settling delay.
    hooks->cloudSyncAllowed = sync.allowed;
    hooks->uploadChatTable = [upload = std::move(sync.uploadNow)](std::string) {
        return uploadWith(upload);
    };
    hooks->lifecycle = [lifecycle]() -> std::optional<ai::AiAppLifecycle> {
        const auto state = lifecycle ? lifecycle() : std::nullopt;
        return state ? std::optional(lifecycleAs<ai::AiAppLifecycle>(*state)) : std::nullopt;
    };
    hooks->sensitiveHidden = [&container] {
        return container.read(sensitive::sensitiveAccessProvider).isHidden();
    };
    // The note each editor pane shows: what a question asked beside them is about.
    hooks->openThoughtIds = [&container] {
        return container.read(notes::editorWorkspaceProvider)->state().visibleThoughtIds();
    };
    // Leaving a conversation lets its background review run.
    hooks->handOffReview = [&container](const std::string& conversationId) {
        container.read(ai::aiBackgroundReviewProvider)->handOff(conversationId);
    };
    // A saved reply whose lease a killed session left need not wait two minutes for it.
    hooks->soleWriter = profileLockedByThisProcess();
    hooks->foodNutrition = [&container] {
        const auto prefs = container.read(preferencesStoreProvider);
        return prefs && prefs->getBool(settings::kLabsFoodNutritionKey).value_or(false);
    };
    auto subscriptions = std::make_shared<std::vector<ProviderSubscription>>();
    services.bringUpAiRunCoordinator = [&container, subscriptions] {
        auto coordinator = container.read(ai::aiChatRunCoordinatorProvider);
        auto review = container.read(ai::aiBackgroundReviewProvider);
        // A sensitive conversation on screen gives way to a fresh chat when sensitive notes
        // are hidden again, and the reviews of sensitive chats are dropped.
        subscriptions->push_back(
            container.listen(sensitive::sensitiveAccessProvider,
                             [weak = std::weak_ptr<ai::AiChatRunCoordinator>(coordinator),
                              weakReview = std::weak_ptr<ai::AiBackgroundReviewNotifier>(review)](
                                 const sensitive::SensitiveAccess& access) {
                                 if (const auto c = weak.lock()) {
                                     c->sensitiveAccessChanged(access.isHidden());
                                 }
                                 if (const auto r = weakReview.lock(); r && access.isHidden()) {
                                     r->sensitiveNotesHidden();
                                 }
                             }));
        // The notes of the tabs are read as they open: a question asked beside them names them
        // by their titles.
        subscriptions->push_back(readOpenNotesAsTheyOpen(container));
        // A hidden or paused window counts as leaving the last conversation.
        subscriptions->push_back(
            container.listen(sensitive::reportedLifecycleProvider,
                             [weakReview = std::weak_ptr<ai::AiBackgroundReviewNotifier>(review)](
                                 const sensitive::AppLifecycleState& state) {
                                 const auto r = weakReview.lock();
                                 if (r && (state == sensitive::AppLifecycleState::hidden ||
                                           state == sensitive::AppLifecycleState::paused)) {
                                     r->handOffLast();
                                 }
                             }));
    };
}

void releaseAiRunsOnExit(ProviderContainer& container) {
    if (!container.contains(ai::aiChatRunCoordinatorProvider)) {
        return;
    }
    const auto coordinator = container.read(ai::aiChatRunCoordinatorProvider);
    // The window is gone and the process is ending: the only wait left, and it is bounded.
    runUntilComplete(coordinator->releaseAllRunsWithin());
}

Task<void> releaseAiRunsBeforeQuit(ProviderContainer& container) {
    if (!container.contains(ai::aiChatRunCoordinatorProvider)) {
        co_return;
    }
    const auto coordinator = container.read(ai::aiChatRunCoordinatorProvider);
    Task<void> releasing = coordinator->releaseAllRunsWithin();
    co_await std::move(releasing);
}

}  // namespace kestrova::app
