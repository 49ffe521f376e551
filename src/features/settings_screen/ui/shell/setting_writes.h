// Runs a preference setter from a control: the value is already on screen; a failed write is
// handed to the host's save-failure report instead of vanishing.
#pragma once

#include "core/async/task.h"
#include "features/settings_screen/ui/shell/settings_host.h"

namespace kestrova::settings {

void runSettingWrite(const std::shared_ptr<SettingsHost>& host, Task<void> write);

}  // namespace kestrova::settings
