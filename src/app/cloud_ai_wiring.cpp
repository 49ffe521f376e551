/*
 * Connects the signed-in account to the provider container: one function gathers the overrides,
 * and a watch forwards the confirmed user's id whenever it differs from the last one sent.
 */
#include "app/cloud_ai_wiring.h"

#include "features/ai/cloud/bridge/cloud_selection.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/runtime/providers/local_ai_providers.h"

namespace kestrova::app {

std::vector<ProviderOverride> cloudAiContainerOverrides() {
    std::vector<ProviderOverride> overrides{
        ai::cloudChatModelsProvider.overrideWithValue(ai::cloudChatModelInfo)};
    for (auto& cloud : ai::cloudAiRuntimeOverrides()) {
        overrides.push_back(std::move(cloud));
    }
    return overrides;
}

CloudAiSignInWatch::CloudAiSignInWatch(ProviderContainer& container,
                                       std::shared_ptr<cloud_account::CloudAccount> account)
    : container_(container), account_(std::move(account)) {
    listener_ =
        account_->listen([this](const cloud_account::CloudAccountState& state) { seen(state); });
    // The listener is registered before this first reading, so no change can fall between the two.
    seen(account_->state());
}

CloudAiSignInWatch::~CloudAiSignInWatch() {
    // The callback holds this, so it must not outlive the object.
    account_->unlisten(listener_);
}

void CloudAiSignInWatch::seen(const cloud_account::CloudAccountState& state) {
    // Only a confirmed user counts: an unconfirmed session cannot use cloud AI either.
    std::optional<std::string> user = state.user ? std::optional(state.user->id) : std::nullopt;
    if (lastUser_ && *lastUser_ == user) {
        return;
    }
    // Recorded before the notifier runs, so a nested call with the same user returns early.
    lastUser_ = user;
    container_.notifier(ai::cloudAiAccessProvider)->userChanged(std::move(user));
}

}  // namespace kestrova::app
