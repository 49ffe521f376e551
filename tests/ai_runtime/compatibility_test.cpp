/*
 * Checks how memory and graphics card decide whether a local model can load and with how large a
 * context window, and how windows that failed on this device are remembered. Hardware profiles,
 * failed windows and the clock are passed in, so the decisions do not depend on the machine that
 * runs the tests. A decision tries the largest window first and steps down when it does not fit or
 * has failed before. The load history works across processes: an attempt is stored before loading,
 * and one still stored when the next instance starts counts as a failure.
 */
#include <gtest/gtest.h>

#include "features/ai/runtime/models/device_profile.h"
#include "features/ai/runtime/models/local_model_load_history.h"
#include "support/temp_dir.h"

namespace kestrova::ai {
namespace {

// A 64-bit constant, so that products such as 32 * kGiB do not overflow an int.
constexpr std::int64_t kGiB = 1073741824;
using L = LocalModelCompatibilityLevel;

// Builds a profile from the figures the decisions depend on. Without a card the integrated flag is
// left unset, because there is nothing for it to describe.
DeviceHardwareProfile machine(std::int64_t memory, std::optional<std::int64_t> gpu,
                              bool integrated = false) {
    DeviceHardwareProfile profile;
    profile.totalMemoryBytes = memory;
    profile.gpuMemoryBytes = gpu;
    if (gpu) {
        profile.gpuIntegrated = integrated;
    }
    return profile;
}

TEST(DeviceProfile, ReadsMemTotal) {
    // The kernel's "kB" means 1024 bytes, and the line is found by its name, not by its position.
    EXPECT_EQ(memTotalBytes("MemFree: 5 kB\nMemTotal:       16314192 kB\n"), 16314192LL * 1024);
    // Zero stands for unknown memory. The decision treats it as a warning and not as a machine
    // without memory.
    EXPECT_EQ(memTotalBytes("MemFree: 5 kB\n"), 0);
    EXPECT_EQ(memTotalBytes(""), 0);
    EXPECT_GT(processRssBytes(), 0);
}

TEST(DeviceProfile, AStandInCardPassesTheGraphicsCardGate) {
    // A machine whose software card reports nothing usable: every model is refused.
    const DeviceHardwareProfile probed = machine(16 * kGiB, std::nullopt);
    const LocalChatModel model = offeredLocalChatModels().front();
    EXPECT_EQ(decideCompatibility(model, {}, probed).level, L::unsupported);

    // The override gives 8 GiB of card memory and says nothing of an integrated card, so the card
    // counts as a separate one.
    const auto stand =
        deviceProfileOverride(R"({"gpuMemoryBytes": 8589934592, "processorCount": 8})", probed);
    ASSERT_TRUE(stand);
    EXPECT_EQ(stand->gpuMemoryBytes, 8 * kGiB);
    EXPECT_EQ(stand->gpuIntegrated, false);
    EXPECT_EQ(stand->totalMemoryBytes, 16 * kGiB) << "what it leaves out is this machine's";
    EXPECT_NE(decideCompatibility(model, {}, *stand).level, L::unsupported)
        << decideCompatibility(model, {}, *stand).reason;

    // Only a JSON object is accepted. Broken text, an array and null give no profile at all, so
    // the caller can tell them from an override with nothing usable in it.
    for (const char* junk : {"", "gpu=8G", "[1]", "null"}) {
        EXPECT_FALSE(deviceProfileOverride(junk, probed)) << junk;
    }
    // A negative or wrong-typed figure is left out, not taken.
    const auto odd =
        deviceProfileOverride(R"({"gpuMemoryBytes": -1, "totalMemoryBytes": "x"})", probed);
    ASSERT_TRUE(odd);
    // The negative figure is dropped, which leaves the probed value: no card.
    EXPECT_FALSE(odd->gpuMemoryBytes);
    EXPECT_EQ(odd->totalMemoryBytes, 16 * kGiB);
}

TEST(ModelCompatibility, DecisionsOnInjectedProfiles) {
    struct Case {
        const char* name;
        DeviceHardwareProfile profile;
        L level;
        std::string reason;
    };
    // The first two rows differ only in the card, and with 5 GiB both lack memory. The missing
    // card is the reason given in the second, so that check comes before the memory check.
    const std::vector<Case> cases{
        {"5 GiB", machine(5 * kGiB, 8 * kGiB), L::unsupported,
         "On-device AI needs a device with at least 6 GB of memory."},
        {"no card", machine(5 * kGiB, std::nullopt), L::unsupported,
         "On-device AI on this PC needs a graphics card with Vulkan."},
        {"0 memory", machine(0, 8 * kGiB), L::availableWithWarning,
         "Device memory could not be detected."},
        {"largest window", machine(32 * kGiB, 16 * kGiB), L::recommended,
         "Recommended for this graphics card."},
    };
    const auto orvel = chatModelForId("minicpm5-1b");
    for (const auto& c : cases) {
        const auto decision = decideCompatibility(orvel, {}, c.profile);
        EXPECT_EQ(decision.level, c.level) << c.name;
        EXPECT_EQ(decision.reason, c.reason) << c.name;
        // An unsupported model is still listed, so that its reason can be shown.
        EXPECT_TRUE(decision.listed);
    }
    // The hardware is ample here, so the refusal comes from the packaging alone, and this time the
    // model is not listed either.
    const auto gemma =
        decideCompatibility(chatModelForId("gemma-4-e2b"), {}, machine(32 * kGiB, 16 * kGiB));
    EXPECT_FALSE(gemma.listed);
    EXPECT_EQ(gemma.reason, "Gemma 4 E2B is not packaged for linux.");
    // 64K needs 1.25 + 2 GiB; a 4 GiB card leaves 3 GiB: only 32K fits.
    const auto smaller = decideCompatibility(orvel, {}, machine(32 * kGiB, 4 * kGiB));
    EXPECT_EQ(smaller.level, L::availableWithWarning);
    // 32K needs 1.25 + 1 = 2.25 GiB and fits into the 3 GiB left. The 3.25 GiB for 64K is shown to
    // one decimal as 3.2.
    EXPECT_EQ(smaller.contextTokens, 32768);
    EXPECT_EQ(smaller.reason,
              "Loads with 32K: 64K needs about 3.2 GB, more than this graphics card\u2019s memory "
              "after reserves (3.0 GB).");
}

// The ladder lists the windows a model may use, smallest first; sizing takes the largest that fits
// and has not failed.
TEST(ContextSizer, LadderAndFailedWindows) {
    auto spec = chatModelForId("minicpm5-1b");
    const auto roomy = machine(32 * kGiB, 16 * kGiB);
    EXPECT_EQ(windowLadder(spec), (std::vector<int>{32768, 65536}));
    // A lower context limit on the model removes the steps above it.
    spec.contextTokens = 32768;
    EXPECT_EQ(windowLadder(spec), (std::vector<int>{32768}));
    spec = chatModelForId("minicpm5-1b");

    // Memory would allow 64K, but that window failed before, so the next smaller one is used and
    // the message says why.
    auto sizing = sizeContext({65536}, spec, roomy);
    EXPECT_TRUE(sizing.fits);
    EXPECT_EQ(sizing.window, 32768);
    EXPECT_EQ(sizing.message, "64K did not hold on this device before, so it loads with 32K.");

    // With every step failed nothing is left to try, and the message names the smallest window.
    sizing = sizeContext({32768, 65536}, spec, roomy);
    EXPECT_FALSE(sizing.fits);
    EXPECT_EQ(sizing.message, "Orvel could not hold 32K of working memory on this device before.");

    // Without a figure for card memory the fit cannot be worked out, so the smallest window is
    // chosen.
    sizing = sizeContext({}, spec, machine(32 * kGiB, std::nullopt));
    EXPECT_EQ(sizing.message, "Device memory is not measurable here, so it loads with 32K.");

    // The model's own maximum of 16K is below the 32K minimum, so it is refused however much
    // memory there is. The window still reports what the model could hold.
    auto tiny = spec;
    tiny.maxContextTokens = 16384;
    sizing = sizeContext({}, tiny, roomy);
    EXPECT_FALSE(sizing.fits);
    EXPECT_EQ(sizing.window, 16384);
    EXPECT_EQ(sizing.message,
              "Orvel holds at most 16K tokens of working memory; on-device AI needs 32K.");

    // Integrated 8 GiB card on an 8 GiB machine: a 5 GiB budget.
    sizing = sizeContext({}, chatModelForId("k2-horizon-3.7b"), machine(8 * kGiB, 8 * kGiB, true));
    // The card shares the machine's memory, so the full 8 GiB cannot be counted; 3 GiB are held
    // back.
    EXPECT_FALSE(sizing.fits);
    EXPECT_NE(sizing.message.find("is 5.0 GB."), std::string::npos) << sizing.message;
}

// Each history object plays one process, and the shared preferences play the disk between them.
TEST(ModelLoadHistory, StaleAttemptBecomesAFailureInTheNextProcess) {
    kestrova::testing::TempDir dir;
    auto prefs = std::make_shared<PreferencesStore>(dir.path());
    // The clock counts in microseconds, as the 31-day step further down shows.
    std::int64_t now = 1'800'000'000'000'000;
    const auto clock = [&now] { return now; };
    {
        // The inner scope ends this object with its attempt still open, as a crash during loading
        // would.
        LocalModelLoadHistory crashed(prefs, clock);
        crashed.recordAttempt("minicpm5-1b", "A", 65536);
        // Its own attempt is not a crash.
        EXPECT_TRUE(crashed.failedWindowsFor("minicpm5-1b", "A").empty());
    }
    LocalModelLoadHistory next(prefs, clock);
    // The attempt left behind now counts as a failed window, and its key is gone, so it is not
    // counted again at the next start.
    EXPECT_EQ(next.failedWindowsFor("minicpm5-1b", "A"), std::set<int>{65536});
    EXPECT_FALSE(prefs->containsKey(kWindowAttemptKey));

    next.recordFailure("minicpm5-1b", "A", 32768);
    EXPECT_EQ(next.failedWindowsFor("minicpm5-1b", "A"), (std::set<int>{32768, 65536}));
    // Failures belong to one build of the model; a different build starts without any.
    EXPECT_TRUE(next.failedWindowsFor("minicpm5-1b", "B").empty());
    next.recordFailure("minicpm5-1b", "B", 32768);  // a new build forgets A's windows
    EXPECT_EQ(next.failedWindowsFor("minicpm5-1b", "B"), std::set<int>{32768});

    // 31 days in microseconds. The LL keeps the product, about 2.7 * 10^12, from overflowing an
    // int. By then the failure has expired and the window may be tried again.
    now += 31LL * 24 * 3600 * 1'000'000;
    EXPECT_TRUE(next.failedWindowsFor("minicpm5-1b", "B").empty());
    EXPECT_TRUE(prefs->containsKey(kWindowFailuresKey));  // kept, only not listed
    // This was the only model with failures, so the reset removes the whole key instead of leaving
    // an empty record.
    next.reset("minicpm5-1b");
    EXPECT_FALSE(prefs->containsKey(kWindowFailuresKey));

    // Unreadable stored text counts as no failures, so a damaged preference cannot block a model.
    prefs->setString(kWindowFailuresKey, "not json");
    EXPECT_TRUE(next.failedWindowsFor("minicpm5-1b", "B").empty());
    // The model field has the wrong type. Neither the constructor nor the reset may throw on it,
    // and afterwards the entry must be gone, although "x" is not the model it names.
    prefs->setString(kWindowAttemptKey, R"({"model": 3})");
    LocalModelLoadHistory malformed(prefs, clock);
    malformed.reset("x");
    EXPECT_FALSE(prefs->containsKey(kWindowAttemptKey));
}

}  // namespace
}  // namespace kestrova::ai
