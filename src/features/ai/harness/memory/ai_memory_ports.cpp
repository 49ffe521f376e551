#include "features/ai/harness/memory/ai_memory_ports.h"

#include <chrono>

namespace kestrova::ai {
namespace {

Task<std::string> localDevice() {
    co_return std::string("device-local");
}

}  // namespace

AiStorePorts withDefaults(AiStorePorts ports) {
    if (!ports.sensitiveNotesShown) {
        ports.sensitiveNotesShown = [] { return false; };
    }
    if (!ports.deviceId) {
        ports.deviceId = [] { return localDevice(); };
    }
    if (!ports.nowMillis) {
        ports.nowMillis = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    if (!ports.markTableChanged) {
        ports.markTableChanged = [](const std::string&) {};
    }
    if (!ports.preferences.read) {
        ports.preferences.read = [](const std::string&) { return std::optional<std::string>(); };
    }
    if (!ports.preferences.remove) {
        ports.preferences.remove = [](const std::string&) {};
    }
    if (!ports.logDiagnostic) {
        ports.logDiagnostic = [](const std::string&) {};
    }
    return ports;
}

}  // namespace kestrova::ai
