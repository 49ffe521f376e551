// The cloud runtime in the app container: the overrides that let runtime selection offer and
// answer cloud model ids, and the watch that tells the cloud AI account who is signed in (the
// user the account holds when the watch starts, then every change of confirmed user).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/state/provider_container.h"
#include "features/cloud_sync/account/cloud_account.h"

namespace kestrova::app {

// The cloud model table for selection's texts, the available gate and the cloud services.
std::vector<ProviderOverride> cloudAiContainerOverrides();

class CloudAiSignInWatch {
  public:
    CloudAiSignInWatch(ProviderContainer& container,
                       std::shared_ptr<cloud_account::CloudAccount> account);
    ~CloudAiSignInWatch();
    CloudAiSignInWatch(const CloudAiSignInWatch&) = delete;
    CloudAiSignInWatch& operator=(const CloudAiSignInWatch&) = delete;

  private:
    void seen(const cloud_account::CloudAccountState& state);

    ProviderContainer& container_;
    std::shared_ptr<cloud_account::CloudAccount> account_;
    int listener_ = 0;
    // None until the first state was passed on: the first one always is.
    std::optional<std::optional<std::string>> lastUser_;
};

}  // namespace kestrova::app
