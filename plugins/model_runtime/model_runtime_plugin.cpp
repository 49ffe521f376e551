#include "model_runtime/model_runtime_plugin.h"

#include "model_runtime/unavailable_model_runtime.h"

void kestrova_model_runtime_plugin_register(kestrova::engine::PluginRegistrar* registrar) {
    registrar->provide<kestrova::platform::ModelRuntime>(
        std::make_shared<kestrova::platform::plugin::UnavailableModelRuntime>());
}
