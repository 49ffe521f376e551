// Registers the native plug-ins with an engine view's registry, in their fixed order.
#pragma once

#include "engine/view.h"

void fl_register_plugins(KestrovaPluginRegistry* registry);
