// The one sentence a failed reply shows instead of the raw error of a runtime, a native library,
// the hosted relay or an upstream provider; the paused-service test; and why a cloud model
// cannot be used right now.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace kestrova::ai {

// On this desktop the on-device runtimes exist unless a caller says otherwise.
std::string friendlyAiErrorMessage(const std::exception_ptr& error,
                                   const std::optional<std::string>& modelLabel, bool isCloud,
                                   bool includeDiagnostics = false,
                                   std::optional<bool> onDeviceAvailable = std::nullopt);
bool isCloudAiPausedError(const std::exception_ptr& error);
std::string cloudAiPausedMessage(const std::string& label, bool canUseOnDevice,
                                 const std::optional<std::string>& ownerMessage = std::nullopt);

// What the account and service state says about using cloud models (none: not loaded yet).
struct CloudModelAccessState {
    bool signedIn = false;
    std::optional<bool> serviceEnabled;
    std::optional<std::string> pauseMessage;
    bool localRuntimeEnabled = true;
    struct Consent {
        bool accepted = false;
        std::optional<std::string> version;
        bool backendProvidesConsent = true;
    };
    std::optional<Consent> consent;
};
std::string cloudModelAccessMessage(const std::optional<std::string>& cloudModelId,
                                    const CloudModelAccessState& state);

}  // namespace kestrova::ai
