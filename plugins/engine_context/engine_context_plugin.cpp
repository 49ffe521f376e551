#include "engine_context/engine_context_plugin.h"

#include "engine_context/view_engine_context.h"

void kestrova_engine_context_plugin_register(kestrova::engine::PluginRegistrar* registrar) {
    registrar->provide<kestrova::platform::EngineContext>(
        std::make_shared<kestrova::platform::plugin::ViewEngineContext>(registrar->view()));
}
