/*
 * Finds out once whether the llama.cpp library can be bound, and keeps that answer for the life of
 * the runtime. The public calls take the mutex and run probe, which opens the library on first
 * use; ensureBackends then starts a single background load whose completion its callers share.
 * Listing GPUs waits for that load and queries the devices on a worker. The free functions choose
 * a thread count from the processors and the load the kernel reports.
 */
#include "kestro_llama/llama_runtime.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <thread>
#include <utility>

#include "core/async/worker_pool.h"
#include "core/platform/processor_count.h"
#include "kestro_llama/llama_exception.h"

namespace kestrova::llama {

std::string LlamaGpu::toString() const {
    return description + " (" + name + ", " + (integrated ? "integrated" : "discrete") + ", " +
           std::to_string(memoryBytes / (int64_t{1} << 20)) + " MB)";
}

std::filesystem::path defaultLlamaBackendDirectory() {
    std::error_code error;
    // The error_code form does not throw; if the link cannot be read, the working directory stands
    // in for the executable's folder.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::current_path() : executable.parent_path()) / "lib";
}

int processorCount() {
    return usableProcessorCount();
}

// The load is rounded up, so a partly used processor counts as taken. With 8 processors, a load of
// 2.3 gives half 4 and idle 5, so 4 threads; a load of 6.2 leaves 1 idle, so 1 thread. A load
// above the processor count makes idle negative, and the last clamp still returns 1.
int hostThreadsFor(int processors, double loadAverage) {
    const int half = std::clamp(processors / 2, 1, 4);
    const int idle = processors - static_cast<int>(std::ceil(std::max(loadAverage, 0.0)));
    return std::clamp(std::min(half, idle), 1, 4);
}

std::optional<int> othersRunnable(std::string_view loadavg) {
    // "0.50 0.40 0.30 3/456 12345": the fourth field is the tasks runnable now over all tasks,
    // counting the one that reads it.
    std::size_t at = 0;
    // Each pass steps just past the next space, so after three passes at points to the first
    // character of the fourth field.
    for (int field = 0; field < 3; ++field) {
        at = loadavg.find(' ', at);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        ++at;
    }
    const std::size_t slash = loadavg.find('/', at);
    if (slash == std::string_view::npos || slash == at) {
        return std::nullopt;
    }
    int runnable = 0;
    const auto [end, error] =
        std::from_chars(loadavg.data() + at, loadavg.data() + slash, runnable);
    // The number must reach exactly to the slash, so a field such as "3x/456" is refused rather
    // than read as 3.
    if (error != std::errc() || end != loadavg.data() + slash) {
        return std::nullopt;
    }
    // The reading task is taken off: "3/456" gives 2, and "0/456" gives 0 rather than -1.
    return std::max(runnable - 1, 0);
}

double busyProcessors(double loadAverage, std::optional<int> runnableNow) {
    return std::max(loadAverage, runnableNow ? static_cast<double>(*runnableNow) : 0.0);
}

int hostThreads() {
    // One read of the kernel's load line gives both figures: the minute's average (its first
    // field) trails a load that has just risen (a batch of programs started together), so what
    // is runnable at this moment counts too.
    std::string line;
    // If the file cannot be opened the line stays empty; both parsers then find nothing, and
    // getloadavg supplies the average.
    if (std::ifstream in("/proc/loadavg"); in) {
        std::getline(in, line);
    }
    double load[1] = {0};
    // Read as the kernel writes it, whatever the locale's decimal point.
    const bool read =
        std::from_chars(line.data(), line.data() + line.size(), load[0]).ec == std::errc();
    // Without a load figure the processors count as idle.
    if (!read && getloadavg(load, 1) != 1) {
        load[0] = 0;
    }
    return hostThreadsFor(processorCount(), busyProcessors(load[0], othersRunnable(line)));
}

LlamaRuntime::LlamaRuntime(std::filesystem::path libraryDirectory)
    : libraryDirectory_(std::move(libraryDirectory)) {}

// Marked as probed from the start, so the library is never opened from the folder; a null api
// makes this runtime unavailable with an empty reason.
LlamaRuntime::LlamaRuntime(std::filesystem::path libraryDirectory,
                           std::shared_ptr<const LlamaApi> api)
    : libraryDirectory_(std::move(libraryDirectory)), probed_(true), api_(std::move(api)) {}

LlamaRuntime& LlamaRuntime::shared() {
    static LlamaRuntime runtime(defaultLlamaBackendDirectory());
    return runtime;
}

// Call with mutex_ held. The flag is set before the attempt, so a failure is remembered too and
// the library is not opened again on each question.
void LlamaRuntime::probe() {
    if (probed_) {
        return;
    }
    probed_ = true;
    try {
        auto api = LlamaApi::open(libraryDirectory_);
        (void)api->modelDefaultParams();
        // Stored only after the trial call has returned; if opening or calling throws, api_ stays
        // null and the reason is kept.
        api_ = std::move(api);
    } catch (const std::exception& e) {
        unavailableReason_ = e.what();
    }
}

bool LlamaRuntime::available() {
    std::lock_guard lock(mutex_);
    probe();
    return api_ != nullptr;
}

std::string LlamaRuntime::unavailableReason() {
    std::lock_guard lock(mutex_);
    probe();
    return unavailableReason_;
}

std::shared_ptr<const LlamaApi> LlamaRuntime::api() {
    std::lock_guard lock(mutex_);
    probe();
    return api_;
}

int LlamaRuntime::backendLoadCount() const {
    std::lock_guard lock(mutex_);
    return backendLoads_;
}

// The lock covers only the inner block and is released before the wait: a mutex held across
// co_await would block other callers and might be unlocked on a different thread.
Task<void> LlamaRuntime::ensureBackends() {
    Task<void> wait;
    {
        std::lock_guard lock(mutex_);
        probe();
        if (!api_) {
            co_return;
        }
        if (!backends_) {
            // Created under the lock, so the first caller starts the load and later ones find the
            // completer and just wait on it.
            backends_.emplace();
            ++backendLoads_;
            // Loading scans the folder and opens every plug-in: keep it off the caller's thread.
            WorkerPool::shared().post(
                [api = api_, directory = libraryDirectory_.string(), done = *backends_]() mutable {
                    // The job works on its own reference to the library and its own copy of the
                    // path, so it needs neither the runtime's members nor its mutex.
                    api->backendLoadAllFromPath(directory.c_str());
                    done.complete();
                });
        }
        wait = backends_->future();
    }
    co_await std::move(wait);
}

std::vector<LlamaGpu> enumerateGpus(const LlamaApi& api) {
    std::vector<LlamaGpu> gpus;
    const size_t count = api.devCount();
    for (size_t i = 0; i < count; ++i) {
        ggml_backend_dev_t device = api.devGet(i);
        const enum ggml_backend_dev_type type = api.devType(device);
        if (type != GGML_BACKEND_DEVICE_TYPE_GPU && type != GGML_BACKEND_DEVICE_TYPE_IGPU) {
            continue;
        }
        size_t free = 0;
        size_t total = 0;
        api.devMemory(device, &free, &total);
        // Either text may be null, and building a std::string from null is undefined, so null
        // becomes an empty string.
        const char* name = api.devName(device);
        const char* description = api.devDescription(device);
        gpus.push_back({name != nullptr ? name : "", description != nullptr ? description : "",
                        type == GGML_BACKEND_DEVICE_TYPE_IGPU, static_cast<int64_t>(total)});
    }
    return gpus;
}

void sortGpusByMemory(std::vector<LlamaGpu>& gpus) {
    std::stable_sort(gpus.begin(), gpus.end(), [](const LlamaGpu& a, const LlamaGpu& b) {
        return a.memoryBytes > b.memoryBytes;
    });
}

Task<std::vector<LlamaGpu>> LlamaRuntime::listGpus() {
    auto bound = api();
    if (!bound) {
        co_return std::vector<LlamaGpu>{};
    }
    // The backends must be loaded first, since devices that come from plug-ins are not listed
    // before then.
    auto backends = ensureBackends();
    co_await std::move(backends);
    // The captured pointer keeps the library binding alive while the worker queries the devices.
    auto listing = runOnWorker([bound] { return enumerateGpus(*bound); });
    std::vector<LlamaGpu> gpus = co_await std::move(listing);
    sortGpusByMemory(gpus);
    co_return gpus;
}

}  // namespace kestrova::llama
