#include "file_selector/file_selector_plugin.h"

#include "file_selector/native_file_selector.h"

void kestrova_file_selector_plugin_register(kestrova::engine::PluginRegistrar* registrar) {
    registrar->provide<kestrova::platform::FileSelector>(
        std::make_shared<kestrova::platform::plugin::NativeFileSelector>(registrar->view()));
}
