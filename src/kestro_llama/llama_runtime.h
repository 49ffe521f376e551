// LlamaRuntime answers whether llama.cpp can be used in this build, loads the ggml compute
// backends once before the first engine starts, and lists the GPUs those backends see. A missing
// library is a plain "not available" here, never a crash.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "kestro_llama/llama_api.h"

namespace kestrova::llama {

struct LlamaGpu {
    std::string name;         // ggml device name
    std::string description;  // ggml device description
    bool integrated = false;
    int64_t memoryBytes = 0;  // total device memory as ggml reports it

    // "<description> (<name>, integrated|discrete, <MiB> MB)", as the self-test report shows it.
    std::string toString() const;
};

// "<folder of the running executable>/lib": where the libraries and backend plug-ins live.
std::filesystem::path defaultLlamaBackendDirectory();

int processorCount();
// Threads a model load asks for: half the processors, at least 1 and at most 4, and no more than
// the processors the machine's load leaves idle. The compute threads wait for each other by
// spinning at every step of a token, so on a busy machine each wait costs a time slice of the
// others and a reply can take minutes; fewer threads stay fast.
int hostThreadsFor(int processors, double loadAverage);
// Other tasks runnable at this moment, read from a line of /proc/loadavg; none when the line is
// not of that form.
std::optional<int> othersRunnable(std::string_view loadavg);
// What counts as busy: the larger of the minute's load average and what is runnable now.
double busyProcessors(double loadAverage, std::optional<int> runnableNow);
// The same for this process's processors and the busy figure of the machine.
int hostThreads();

class LlamaRuntime {
  public:
    explicit LlamaRuntime(std::filesystem::path libraryDirectory);
    // A runtime over a binding that is already open (tests put faults into a copy of one).
    LlamaRuntime(std::filesystem::path libraryDirectory, std::shared_ptr<const LlamaApi> api);
    LlamaRuntime(const LlamaRuntime&) = delete;
    LlamaRuntime& operator=(const LlamaRuntime&) = delete;

    // The process-wide runtime over defaultLlamaBackendDirectory().
    static LlamaRuntime& shared();

    const std::filesystem::path& libraryDirectory() const { return libraryDirectory_; }

    // Memoised for the life of the runtime: true when the library binds and answers
    // llama_model_default_params. Thread-safe.
    bool available();
    // Why it is not available (the loader's message); empty when it is.
    std::string unavailableReason();
    // The bound library, or null when not available.
    std::shared_ptr<const LlamaApi> api();

    // Completes when the ggml backends have been loaded from libraryDirectory(); every caller
    // shares one background load. Completes at once when the library is not available.
    Task<void> ensureBackends();
    // How many times the backends were loaded (0 or 1).
    int backendLoadCount() const;

    // The GPUs the backends list, largest memory first; empty when not available. CPU and
    // accelerator devices are left out.
    Task<std::vector<LlamaGpu>> listGpus();

  private:
    void probe();

    const std::filesystem::path libraryDirectory_;
    mutable std::mutex mutex_;
    bool probed_ = false;
    std::shared_ptr<const LlamaApi> api_;
    std::string unavailableReason_;
    std::optional<Completer<void>> backends_;
    int backendLoads_ = 0;
};

// The GPUs among ggml's devices, in device order (the listing's background part).
std::vector<LlamaGpu> enumerateGpus(const LlamaApi& api);
// Largest memory first; devices of equal memory keep their order.
void sortGpusByMemory(std::vector<LlamaGpu>& gpus);

}  // namespace kestrova::llama
