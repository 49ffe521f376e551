// What the memory and skill stores need from the rest of the app, as plain functions so that
// the stores build and test without the sensitive vault, the sync engine or the preferences
// file: the current access, this device's id, the time, the sync engine's table-change hook, the
// legacy preference and the diagnostic hook.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::ai {

// The preferences file, for the one-time moves of "ai_agent_memory_v1" and "ai_skills_v1".
struct AiPreferencePort {
    std::function<std::optional<std::string>(const std::string& key)> read;
    std::function<void(const std::string& key)> remove;
};

struct AiStorePorts {
    // Whether sensitive notes are shown now (read at every operation).
    std::function<bool()> sensitiveNotesShown;
    std::function<Task<std::string>()> deviceId;
    std::function<std::int64_t()> nowMillis;
    // The sync watcher's markTableChanged(table, immediate); a no-op until sync is wired.
    std::function<void(const std::string&)> markTableChanged;
    AiPreferencePort preferences;
    std::function<void(const std::string&)> logDiagnostic;
};

// Fills the unset ports with harmless defaults (hidden, a fixed id, the system clock, no-ops).
AiStorePorts withDefaults(AiStorePorts ports);

}  // namespace kestrova::ai
