/*
 * Measures memory, processors and the graphics card, then judges one model against those
 * measurements. The probe parses two /proc files with a shared field reader, asks the llama.cpp
 * runtime for its cards, and lets an environment variable replace single values at the end. The
 * decision is a chain of early returns, so the first check that applies sets both the level and
 * the reason the user sees.
 */
#include "features/ai/runtime/models/device_profile.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/json/json_reader.h"
#include "core/platform/processor_count.h"
#include "kestro_llama/llama_runtime.h"

namespace kestrova::ai {
namespace {

// Scans line by line for a field followed by a blank, digits and the unit kB, and returns bytes:
// "MemTotal:  2048 kB" gives 2048 * 1024 = 2097152. A line that starts with the field but breaks
// this shape is passed over, and the search goes on with the next line.
std::optional<std::int64_t> kilobytesField(std::string_view text, std::string_view field) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(field)) {
            continue;
        }
        line.remove_prefix(field.size());
        std::size_t i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        if (i == 0) {
            continue;
        }
        std::int64_t value = 0;
        std::size_t digits = 0;
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i, ++digits) {
            value = value * 10 + (line[i] - '0');
        }
        while (i < line.size() && line[i] == ' ') {
            ++i;
        }
        if (digits > 0 && line.substr(i).starts_with("kB")) {
            return value * 1024;
        }
    }
    return std::nullopt;
}

// An unreadable file gives empty text, which the field reader treats as a missing field: total
// memory then becomes 0, while resident memory throws.
std::string readText(const char* path) {
    std::ifstream in(path);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A std::set iterates in sorted order, so the text does not depend on how the set was written:
// arm64 and aarch64 with " or " give "aarch64 or arm64".
std::string joined(const std::set<std::string>& values, const std::string& separator) {
    std::string out;
    for (const auto& value : values) {
        out += (out.empty() ? "" : separator) + value;
    }
    return out;
}

}  // namespace

std::int64_t memTotalBytes(std::string_view meminfo) {
    return kilobytesField(meminfo, "MemTotal:").value_or(0);
}

std::int64_t processRssBytes() {
    const auto rss = kilobytesField(readText("/proc/self/status"), "VmRSS:");
    if (!rss) {
        throw std::runtime_error("The app's resident memory could not be read.");
    }
    return *rss;
}

std::optional<DeviceHardwareProfile> deviceProfileOverride(std::string_view text,
                                                           const DeviceHardwareProfile& probed) {
    const auto read = tryReadJson<nlohmann::json>(text);
    if (!read || !read->is_object()) {
        return std::nullopt;
    }
    const nlohmann::json& json = *read;
    DeviceHardwareProfile profile = probed;
    // A missing, non-integer or negative entry yields nothing, so the probed value stays in place.
    const auto bytes = [&](const char* key) -> std::optional<std::int64_t> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0) {
            return std::nullopt;
        }
        return it->get<std::int64_t>();
    };
    if (const auto memory = bytes("totalMemoryBytes")) {
        profile.totalMemoryBytes = *memory;
    }
    if (const auto processors = bytes("processorCount")) {
        // Capped while still 64 bits wide, so a huge number cannot wrap when narrowed to int.
        profile.processorCount = static_cast<int>(std::min<std::int64_t>(*processors, 4096));
    }
    if (const auto gpu = bytes("gpuMemoryBytes")) {
        profile.gpuMemoryBytes = *gpu;
        // A described card counts as a separate one unless the text says otherwise; the
        // gpuIntegrated entry must therefore be read after this.
        profile.gpuIntegrated = false;
    }
    if (const auto integrated = json.find("gpuIntegrated");
        integrated != json.end() && integrated->is_boolean()) {
        profile.gpuIntegrated = integrated->get<bool>();
    }
    return profile;
}

Task<DeviceHardwareProfile> probeDeviceHardware(llama::LlamaRuntime& runtime) {
    DeviceHardwareProfile profile;
    profile.totalMemoryBytes = memTotalBytes(readText("/proc/meminfo"));
    profile.processorCount = usableProcessorCount();
    // This throws outside the try below, so an unreadable resident size fails the whole probe,
    // unlike a failed card listing.
    profile.processRssBytes = processRssBytes();
    try {
        auto listing = runtime.listGpus();
        const auto gpus = co_await std::move(listing);
        if (!gpus.empty()) {
            profile.gpuMemoryBytes = static_cast<std::int64_t>(gpus.front().memoryBytes);
            profile.gpuIntegrated = gpus.front().integrated;
        }
    } catch (...) {
        // A failed listing counts as no card.
    }
    // Applied last, because the override starts from the probed profile and changes only the
    // values it names. Text that is no JSON object leaves the probe's result as it is.
    if (const char* described = std::getenv("KESTROVA_DEVICE_PROFILE");
        described != nullptr && *described != '\0') {
        if (auto stand = deviceProfileOverride(described, profile)) {
            co_return *stand;
        }
    }
    co_return profile;
}

LocalModelCompatibilityDecision decideCompatibility(const LocalChatModel& spec,
                                                    const std::set<int>& failed,
                                                    const DeviceHardwareProfile& profile) {
    using L = LocalModelCompatibilityLevel;
    const auto decision = [&](L level, std::string reason, int window, bool listed = true) {
        return LocalModelCompatibilityDecision{spec, level, std::move(reason), window, listed};
    };
    if (!spec.platforms.empty() && !spec.platforms.contains(profile.platform)) {
        return decision(L::unsupported,
                        spec.displayName + " is not packaged for " + profile.platform + ".",
                        spec.contextTokens, false);
    }
    // Lower-cased so that "ARM64" matches the catalogue's "arm64". The cast is needed because
    // tolower is undefined for negative char values.
    std::string arch;
    for (const char c : profile.architecture) {
        arch += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // An empty list on the model or an unknown architecture on the machine skips this check
    // instead of refusing.
    if (!spec.architectures.empty() && !arch.empty() && !spec.architectures.contains(arch)) {
        return decision(L::unsupported,
                        spec.displayName + " requires " + joined(spec.architectures, " or ") + ".",
                        spec.contextTokens);
    }
    if (!profile.gpuMemoryBytes || *profile.gpuMemoryBytes < 1) {
        return decision(L::unsupported,
                        "On-device AI on this PC needs a graphics card with Vulkan.",
                        spec.contextTokens);
    }
    const auto sizing = sizeContext(failed, spec, profile);
    const auto ladder = windowLadder(spec);
    // Must come before the ladder.back() call below, which is undefined on an empty vector.
    if (ladder.empty()) {
        return decision(L::unsupported, sizing.message, sizing.window);
    }
    if (profile.totalMemoryBytes < 1) {
        return decision(L::availableWithWarning, "Device memory could not be detected.",
                        sizing.window);
    }
    // The 15 percent allowance is there because the kernel reports less than the installed memory.
    // The limit is 6 * 0.85 = 5.1 GiB, so a machine reporting 5.5 GiB passes and one reporting 5
    // GiB is refused.
    constexpr double kFloorBytes = 6.0 * 1073741824.0;
    if (static_cast<double>(profile.totalMemoryBytes) < kFloorBytes * 0.85) {
        return decision(L::unsupported, "On-device AI needs a device with at least 6 GB of memory.",
                        sizing.window);
    }
    // These ids are refused whatever the sizing found, so this stands ahead of the fit check.
    if (spec.id == "gemma-4-12b" || spec.id == "gemma-4-26b-a4b" || spec.id == "gemma-4-31b") {
        return decision(L::unsupported, spec.displayName + " is not enabled for this device class.",
                        sizing.window);
    }
    if (!sizing.fits) {
        return decision(L::unsupported, sizing.message, sizing.window);
    }
    // Only the ladder's last window earns a recommendation; a model that fits with another one is
    // offered with the sizing message as its warning.
    if (sizing.window == ladder.back()) {
        return decision(L::recommended, "Recommended for this graphics card.", sizing.window);
    }
    return decision(L::availableWithWarning, sizing.message, sizing.window);
}

}  // namespace kestrova::ai
