/*
 * Runs settings writes detached from the control that started them, and turns a failure into the
 * host's report or a log line.
 */
#include "features/settings_screen/ui/shell/setting_writes.h"

#include "core/log/debug_log.h"

namespace kestrova::settings {

namespace {

// The host is taken by value, so the coroutine keeps it until the write ends.
Task<void> awaitWrite(std::shared_ptr<SettingsHost> host, Task<void> write) {
    try {
        co_await std::move(write);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (host && host->reportSaveFailure) {
            host->reportSaveFailure(error);
        } else {
            debugLog("A setting could not be saved", "SETTINGS", error);
        }
    }
}

}  // namespace

void runSettingWrite(const std::shared_ptr<SettingsHost>& host, Task<void> write) {
    spawn(awaitWrite(host, std::move(write)), "settings write");
}

}  // namespace kestrova::settings
