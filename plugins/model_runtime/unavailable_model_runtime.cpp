#include "model_runtime/unavailable_model_runtime.h"

#include "common/main_loop.h"

namespace kestrova::platform::plugin {

namespace {
PlatformError unavailableError() {
    return {"unavailable", UnavailableModelRuntime::kReason, 0};
}
}  // namespace

void UnavailableModelRuntime::initialize(StatusCallback callback) {
    deliver(std::move(callback), PlatformStatus(unavailableError()));
}

void UnavailableModelRuntime::call(std::string, nlohmann::json, JsonCallback callback) {
    deliver(std::move(callback), PlatformResult<nlohmann::json>(unavailableError()));
}

}  // namespace kestrova::platform::plugin
