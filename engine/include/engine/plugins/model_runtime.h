// The native side of the on-device LLM runtime wrapper. No such runtime library ships for Linux,
// so the desktop's service reports itself unavailable with a reason and answers every call with
// the error "unavailable"; callers treat that as the feature being absent.
#pragma once

#include "engine/plugins/platform_types.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace kestrova::platform {

class ModelRuntime {
  public:
    static constexpr const char* kServiceName = "kestrova.platform.model_runtime";

    using StatusCallback = std::function<void(PlatformStatus)>;
    using JsonCallback = std::function<void(PlatformResult<nlohmann::json>)>;

    virtual ~ModelRuntime() = default;

    virtual bool available() const = 0;
    // Why the runtime cannot be used; empty when it is available.
    virtual std::string unavailableReason() const = 0;

    // Starts the runtime (its registries and model manager).
    virtual void initialize(StatusCallback callback) = 0;
    // One runtime operation by name ("loadModel", "createChat", "sendMessage", ...) with JSON
    // arguments and a JSON answer.
    virtual void call(std::string method, nlohmann::json arguments, JsonCallback callback) = 0;
};

}  // namespace kestrova::platform
