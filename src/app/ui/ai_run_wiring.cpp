#include "app/ui/ai_run_wiring.h"

#include "core/async/run_until_complete.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {
namespace {

ai::AiAppLifecycle toAiLifecycle(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed:
            return ai::AiAppLifecycle::resumed;
        case AppLifecycleState::inactive:
            return ai::AiAppLifecycle::inactive;
        case AppLifecycleState::hidden:
            return ai::AiAppLifecycle::hidden;
        case AppLifecycleState::paused:
            return ai::AiAppLifecycle::paused;
        case AppLifecycleState::detached:
            return ai::AiAppLifecycle::detached;
    }
    return ai::AiAppLifecycle::resumed;
}

}  // namespace

void connectAiRunCoordinator(RootServices& services, ProviderContainer& container,
                             std::function<std::optional<AppLifecycleState>()> lifecycle) {
    const auto hooks = container.read(ai::aiRunAppHooksProvider);
    hooks->lifecycle = [lifecycle]() -> std::optional<ai::AiAppLifecycle> {
        const auto state = lifecycle ? lifecycle() : std::nullopt;
        return state ? std::optional(toAiLifecycle(*state)) : std::nullopt;
    };
    hooks->sensitiveHidden = [&container] {
        return container.read(sensitive::sensitiveAccessProvider).isHidden();
    };
    auto subscription = std::make_shared<std::optional<ProviderSubscription>>();
    services.bringUpAiRunCoordinator = [&container, subscription] {
        auto coordinator = container.read(ai::aiChatRunCoordinatorProvider);
        // A sensitive conversation on screen gives way to a fresh chat when sensitive notes
        // are hidden again.
        subscription->emplace(
            container.listen(sensitive::sensitiveAccessProvider,
                             [weak = std::weak_ptr<ai::AiChatRunCoordinator>(coordinator)](
                                 const sensitive::SensitiveAccess& access) {
                                 if (const auto c = weak.lock()) {
                                     c->sensitiveAccessChanged(access.isHidden());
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

}  // namespace kestrova::app
