/*
 * Picks the context window an on-device model loads with: the largest step of a short ladder that
 * has not failed before and whose memory estimate fits the graphics memory left after reserves.
 * sizeContext takes the ladder, drops the failed windows, then compares the rest with the budget,
 * and each exit pairs its window and flag with a sentence giving the reason. The empty checks come
 * first because later steps read the front or back of those lists. No state is kept between calls.
 */
#include <fmt/format.h>

#include <algorithm>

#include "features/ai/runtime/models/device_profile.h"

namespace kestrova::ai {
namespace {

constexpr std::int64_t kGiB = 1073741824;

std::string tokensText(std::int64_t tokens) {
    return std::to_string(tokens / 1024) + "K";
}
std::string gbText(std::int64_t bytes) {
    return fmt::format("{:.1f} GB", static_cast<double>(bytes) / static_cast<double>(kGiB));
}

struct MemoryBudget {
    std::int64_t bytes = 0;
    std::string label;
};

// None means the graphics memory is unknown, which sizeContext treats as loadable. An 8 GiB card
// yields 7 GiB; if it is integrated and the device has 8 GiB in total, the shared memory lowers
// that to 8 - 3 = 5 GiB. A card under 1 GiB gives a negative budget, which no positive estimate
// fits.
std::optional<MemoryBudget> memoryBudget(const DeviceHardwareProfile& profile) {
    if (!profile.gpuMemoryBytes || *profile.gpuMemoryBytes <= 0) {
        return std::nullopt;
    }
    std::int64_t budget = *profile.gpuMemoryBytes - kGiB;
    if (profile.gpuIntegrated.value_or(false) && profile.totalMemoryBytes > 0) {
        budget = std::min(budget, profile.totalMemoryBytes - 3 * kGiB);
    }
    return MemoryBudget{budget, "this graphics card\u2019s memory after reserves"};
}

}  // namespace

// The result ascends, which sizeContext relies on. With maxContextTokens 131072 and contextTokens
// 32768 it holds just 32768; with contextTokens 8192 the smallest candidate still goes in, so it
// is empty only when maxContextTokens is under 32768.
std::vector<int> windowLadder(const LocalChatModel& spec) {
    std::vector<int> candidates;
    for (const int window : {32768, 65536}) {
        if (window <= spec.maxContextTokens) {
            candidates.push_back(window);
        }
    }
    if (candidates.empty()) {
        return {};
    }
    const int preferredLimit = std::min(spec.maxContextTokens, spec.contextTokens);
    std::vector<int> preferred;
    for (const int window : candidates) {
        if (window <= preferredLimit) {
            preferred.push_back(window);
        }
    }
    return preferred.empty() ? std::vector<int>{candidates.front()} : preferred;
}

LocalModelContextSizing sizeContext(const std::set<int>& failed, const LocalChatModel& spec,
                                    const DeviceHardwareProfile& profile) {
    const auto ladder = windowLadder(spec);
    if (ladder.empty()) {
        return {spec.maxContextTokens, false,
                spec.displayName + " holds at most " + tokensText(spec.maxContextTokens) +
                    " tokens of working memory; on-device AI needs 32K."};
    }
    std::vector<int> usable;
    for (const int window : ladder) {
        if (!failed.contains(window)) {
            usable.push_back(window);
        }
    }
    if (usable.empty()) {
        return {ladder.front(), false,
                spec.displayName + " could not hold " + tokensText(ladder.front()) +
                    " of working memory on this device before."};
    }
    const auto budget = memoryBudget(profile);
    if (!budget) {
        return {usable.front(), true,
                "Device memory is not measurable here, so it loads with " +
                    tokensText(usable.front()) + "."};
    }
    if (spec.kvCacheBytesPerToken < 1) {
        return {usable.front(), true,
                "The model has no memory estimate, so it loads with " + tokensText(usable.front()) +
                    "."};
    }
    // The windows ascend, so the last one that fits is the largest.
    std::optional<int> best;
    for (const int window : usable) {
        if (spec.estimatedMemoryBytes(window) <= budget->bytes) {
            best = window;
        }
    }
    if (!best) {
        return {usable.front(), false,
                spec.displayName + " needs about " +
                    gbText(spec.estimatedMemoryBytes(usable.front())) + " for " +
                    tokensText(usable.front()) + " of working memory; " + budget->label + " is " +
                    gbText(budget->bytes) + "."};
    }
    const int largest = ladder.back();
    if (*best == largest) {
        return {*best, true, "Loads with " + tokensText(*best) + " of working memory."};
    }
    // A largest window that never failed was compared above and missed the budget, so memory is
    // the reason to give.
    if (!failed.contains(largest)) {
        return {*best, true,
                "Loads with " + tokensText(*best) + ": " + tokensText(largest) + " needs about " +
                    gbText(spec.estimatedMemoryBytes(largest)) + ", more than " + budget->label +
                    " (" + gbText(budget->bytes) + ")."};
    }
    return {*best, true,
            tokensText(largest) + " did not hold on this device before, so it loads with " +
                tokensText(*best) + "."};
}

}  // namespace kestrova::ai
