// The model runtime of a desktop without any on-device runtime library: it says why it is
// unavailable and answers every call with the error "unavailable".
#pragma once

#include "engine/plugins/model_runtime.h"

namespace kestrova::platform::plugin {

class UnavailableModelRuntime final : public ModelRuntime {
  public:
    static constexpr const char* kReason =
        "No on-device model runtime library is available for Linux";

    bool available() const override { return false; }
    std::string unavailableReason() const override { return kReason; }
    void initialize(StatusCallback callback) override;
    void call(std::string method, nlohmann::json arguments, JsonCallback callback) override;
};

}  // namespace kestrova::platform::plugin
