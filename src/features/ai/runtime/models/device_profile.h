// The machine as the on-device models see it (memory, processor, graphics card), and the
// decision for each offered model: can it run here, with which window, and what to tell the user.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "features/ai/runtime/models/local_chat_model.h"
#include "features/ai/runtime/services/local_ai_selection.h"

namespace kestrova::llama {
class LlamaRuntime;
}

namespace kestrova::ai {

struct DeviceHardwareProfile {
    std::string platform = kThisPlatform;
    std::int64_t totalMemoryBytes = 0;
    std::string architecture = "x86_64";
    int processorCount = 0;
    std::int64_t processRssBytes = 0;
    std::optional<std::int64_t> gpuMemoryBytes;
    std::optional<bool> gpuIntegrated;
};

struct LocalModelContextSizing {
    int window = 0;
    bool fits = false;
    std::string message;
};

struct LocalModelCompatibilityDecision {
    LocalChatModel spec;
    LocalModelCompatibilityLevel level = LocalModelCompatibilityLevel::unsupported;
    std::string reason;
    int contextTokens = 0;
    bool listed = true;
    bool operator==(const LocalModelCompatibilityDecision&) const = default;
};

// "MemTotal:" of /proc/meminfo in bytes; 0 when absent.
std::int64_t memTotalBytes(std::string_view meminfo);
// "VmRSS:" of /proc/self/status in bytes; throws when it cannot be read.
std::int64_t processRssBytes();

// A machine described for tests and development (KESTROVA_DEVICE_PROFILE): a JSON object with
// any of "totalMemoryBytes", "processorCount", "gpuMemoryBytes", "gpuIntegrated"; what it leaves
// out is read from this machine (`probed`). None for text that is not such an object.
std::optional<DeviceHardwareProfile> deviceProfileOverride(std::string_view text,
                                                           const DeviceHardwareProfile& probed);

// Reads /proc and the cards llama.cpp lists (largest memory first); no card when the listing
// fails or the library is missing.
Task<DeviceHardwareProfile> probeDeviceHardware(llama::LlamaRuntime& runtime);

// The candidate windows a model allows: 32K and 64K within its limits.
std::vector<int> windowLadder(const LocalChatModel& spec);
LocalModelContextSizing sizeContext(const std::set<int>& failedWindows, const LocalChatModel& spec,
                                    const DeviceHardwareProfile& profile);

LocalModelCompatibilityDecision decideCompatibility(const LocalChatModel& spec,
                                                    const std::set<int>& failedWindows,
                                                    const DeviceHardwareProfile& profile);

}  // namespace kestrova::ai
