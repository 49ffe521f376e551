// The availability probe, backend loading and the GPU listing, with and without the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "kestro_llama/llama_exception.h"
#include "kestro_llama/llama_test_support.h"
#include "support/temp_dir.h"

namespace kestrova::testing {
namespace {

using llama::LlamaGpu;

TEST(LlamaRuntime, WithoutTheLibraryNothingIsAvailable) {
    TempDir empty;
    // An empty folder stands for a build without the library: constructing the runtime must not
    // throw, and the reason is kept for the caller to show.
    llama::LlamaRuntime runtime(empty.path());
    EXPECT_FALSE(runtime.available());
    EXPECT_NE(runtime.unavailableReason().find(KESTROVA_LLAMA_LIBRARY_FILE_NAME_HINT),
              std::string::npos)
        << runtime.unavailableReason();
    // Listing and loading are no errors without the library: one gives an empty list, the other
    // returns without counting a load.
    EXPECT_TRUE(await(runtime.listGpus()).empty());
    await(runtime.ensureBackends());
    EXPECT_EQ(runtime.backendLoadCount(), 0);
    try {
        await(startEngine(&runtime));
        ADD_FAILURE() << "an engine started without the library";
    } catch (const llama::LlamaException& e) {
        EXPECT_EQ(e.message(), "llama.cpp is not in this build.");
    }
}

TEST(LlamaRuntime, LoadsBackendsOnceForEveryEngine) {
    // This runtime is shared by the whole process, so other tests may have loaded its backends
    // already. The count must be 1 either way.
    llama::LlamaRuntime& runtime = bundleRuntime();
    ASSERT_TRUE(runtime.available()) << runtime.unavailableReason();
    for (int i = 0; i < 2; ++i) {
        auto engine = await(startEngine(&runtime));
        await(engine->dispose());
    }
    EXPECT_EQ(runtime.backendLoadCount(), 1);
    // Whatever this machine has, only GPUs are listed, largest first.
    const auto gpus = await(runtime.listGpus());
    // Starts at the second entry, so a machine with one GPU or none passes.
    for (size_t i = 1; i < gpus.size(); ++i) {
        EXPECT_GE(gpus[i - 1].memoryBytes, gpus[i].memoryBytes);
    }
}

// Four devices as ggml would report them: only the two GPUs are kept, the larger first.
struct FakeDevice {
    enum ggml_backend_dev_type type;
    const char* name;
    const char* description;
    size_t total;
};
// Chosen so that mistakes show. The CPU has the most memory and would come first if it were kept,
// the smaller GPU is listed before the larger, and the odd 12345 bytes must vanish when 12 GiB is
// shown as 12288 MB.
const FakeDevice kDevices[] = {
    {GGML_BACKEND_DEVICE_TYPE_CPU, "CPU", "Threadripper", size_t{64} << 30},
    {GGML_BACKEND_DEVICE_TYPE_IGPU, "Vulkan1", "Radeon 780M", size_t{2} << 30},
    {GGML_BACKEND_DEVICE_TYPE_ACCEL, "BLAS", "OpenBLAS", 0},
    {GGML_BACKEND_DEVICE_TYPE_GPU, "Vulkan0", "GeForce RTX 4070", (size_t{12} << 30) + 12345},
};
// Turns a handle back into the fake behind it. This holds only for handles made by devGet below.
const FakeDevice& device(ggml_backend_dev_t d) {
    return *reinterpret_cast<const FakeDevice*>(d);
}

TEST(LlamaRuntime, ListsGpusOnlyLargestMemoryFirst) {
    llama::LlamaApi api;
    // Just the functions the listing calls are filled in, so the test needs neither the library
    // nor a GPU.
    api.devCount = [] { return std::size(kDevices); };
    api.devGet = [](size_t i) {
        // The handle type is a pointer to non-const, hence the cast; the fakes are not written
        // through it.
        return reinterpret_cast<ggml_backend_dev_t>(const_cast<FakeDevice*>(&kDevices[i]));
    };
    api.devType = [](ggml_backend_dev_t d) { return device(d).type; };
    // Free memory is reported as 0, so the sizes expected below can only come from the total.
    api.devMemory = [](ggml_backend_dev_t d, size_t* free, size_t* total) {
        *free = 0;
        *total = device(d).total;
    };
    api.devName = [](ggml_backend_dev_t d) { return device(d).name; };
    api.devDescription = [](ggml_backend_dev_t d) { return device(d).description; };

    auto gpus = llama::enumerateGpus(api);
    llama::sortGpusByMemory(gpus);
    ASSERT_EQ(gpus.size(), 2u);
    EXPECT_EQ(gpus[0].toString(), "GeForce RTX 4070 (Vulkan0, discrete, 12288 MB)");
    EXPECT_EQ(gpus[1].toString(), "Radeon 780M (Vulkan1, integrated, 2048 MB)");
    EXPECT_TRUE(gpus[1].integrated);
}

TEST(LlamaRuntime, HostThreadsAreHalfTheIdleProcessorsWithinOneToFour) {
    struct Case {
        int processors;
        double load;
        int threads;
    };
    // Worked through: 13 processors at load 10.5 leave 2.5 idle, half of that is 1.25, and 2 are
    // expected, so the fraction is not cut off. 16 at load 2 would give 7 and are held to 4. 13 at
    // load 19 leave less than nothing and still get 1.
    for (const Case& c : std::vector<Case>{{2, 0, 1},
                                           {8, 0.3, 4},
                                           {6, 0, 3},
                                           {16, 2, 4},
                                           {13, 10.5, 2},
                                           {13, 19, 1},
                                           {2, 13, 1},
                                           {1, 0, 1},
                                           {8, -1, 4}}) {
        EXPECT_EQ(llama::hostThreadsFor(c.processors, c.load), c.threads)
            << c.processors << " processors at load " << c.load;
    }
    // The load of this moment counts as soon as it is there, ahead of the minute's average.
    struct Line {
        std::string text;
        // Empty when the line cannot be read, which is not the same as 0, nobody else waiting.
        std::optional<int> others;
    };
    // The lines have the form of Linux's /proc/loadavg, whose fourth field is runnable/total. The
    // reader itself is among the runnable ones and is taken off: 41 gives 40, and 0 stays 0
    // instead of turning negative.
    for (const Line& l : std::vector<Line>{{"0.50 0.40 0.30 3/456 12345\n", 2},
                                           {"1.00 1.00 1.00 1/90 7", 0},
                                           {"34.10 20.00 9.00 41/1200 99", 40},
                                           {"0.50 0.40 0.30 0/456 1", 0},
                                           {"0.50 0.40 0.30 /456 1", std::nullopt},
                                           {"0.50 0.40 0.30 x/456 1", std::nullopt},
                                           {"0.50 0.40", std::nullopt},
                                           {"", std::nullopt}}) {
        EXPECT_EQ(llama::othersRunnable(l.text), l.others) << l.text;
    }
    // The larger of the two figures counts, and the average stands alone when the momentary one is
    // unknown.
    EXPECT_EQ(llama::busyProcessors(9.5, 30), 30);
    EXPECT_EQ(llama::busyProcessors(9.5, 2), 9.5);
    EXPECT_EQ(llama::busyProcessors(9.5, std::nullopt), 9.5);
    // The average alone would leave 3.5 processors idle and so allow 2 threads.
    EXPECT_EQ(llama::hostThreadsFor(13, llama::busyProcessors(9.5, 30)), 1)
        << "a batch of programs started together leaves one thread";
    // The machine's load is not known here, so only the bounds can be checked.
    const int now = llama::hostThreads();
    EXPECT_GE(now, 1);
    EXPECT_LE(now, std::clamp(llama::processorCount() / 2, 1, 4));
    EXPECT_EQ(llama::defaultLlamaBackendDirectory().filename(), "lib");
}

}  // namespace
}  // namespace kestrova::testing
