// The cloud AI account in the app container: the backend port over the app's client, the billing
// receipts, the account state the views read, and whether cloud AI can answer now. The app feeds
// sign-in changes to `cloudAiAccessProvider`; `cloudAiRuntimeOverrides` lets runtime selection
// offer and answer cloud model ids through them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/state/providers.h"
#include "features/ai/cloud/services/cloud_ai_account.h"
#include "features/ai/cloud/services/cloud_ai_account_state.h"
#include "features/ai/cloud/services/cloud_billing_receipts.h"

namespace kestrova::ai {

// Whether this build offers cloud AI at all (every build does); the settings row follows it.
extern const Provider<bool> cloudAiBuildEnabledProvider;

// Over the process-wide backend client (none until it has started); tests give the stand-in's.
extern const Provider<std::shared_ptr<CloudAiBackendPort>> cloudAiBackendPortProvider;
// In the preferences; settled amounts go to the conversation's newest assistant message.
extern const Provider<std::shared_ptr<CloudBillingReceipts>> cloudBillingReceiptsProvider;
extern const Provider<std::shared_ptr<CloudAiAccountState>> cloudAiAccountStateProvider;
// After a cloud run that spends credits: the meter reads them again (nothing in a container
// without the cloud account).
void refreshCloudCredits(ProviderContainer& container);

struct CloudAiAccess {
    std::optional<std::string> userId;  // the signed-in user, none when signed out
    bool paused = false;                // the operator paused cloud AI
    bool available() const { return userId.has_value() && !paused; }
    bool operator==(const CloudAiAccess&) const = default;
};

// Follows the account state's pause and the sign-in the app reports.
class CloudAiAccessNotifier : public Notifier<CloudAiAccess> {
  public:
    CloudAiAccess build() override;
    // The signed-in user changed (none: signed out): the account state reads everything again
    // and forgets the previous user's verifications.
    void userChanged(std::optional<std::string> userId);

  private:
    std::optional<std::string> userId_;
    std::weak_ptr<CloudAiAccountState> listened_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

extern const NotifierProvider<CloudAiAccessNotifier> cloudAiAccessProvider;

// `cloudAiAvailableProvider` (signed in, not paused) and `cloudAiServicesProvider` (a cloud bridge
// per id over the app's database, the receipts and the account state's verifications).
std::vector<ProviderOverride> cloudAiRuntimeOverrides();

}  // namespace kestrova::ai
