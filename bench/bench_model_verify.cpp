// Verifying a downloaded model file: our SHA-256 (OpenSSL, 1 MiB reads) against `sha256sum` on
// the same 1 GiB file, in alternating rounds after a warm-up; the figure is the median of the
// rounds' sha256sum time ÷ our time (goal ≥ 0.90).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "features/ai/runtime/install/model_file_verification.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Writes a patterned temporary file, checks that both hashers agree on it, then times them in turn
// and reports the middle ratio. The size is rounded up to whole 1 MiB blocks, and the stream
// closes on return, before a hasher opens the file.
fs::path writeFile(std::int64_t bytes) {
    const fs::path path =
        fs::temp_directory_path() / ("kestrova-bench-verify-" + std::to_string(getpid()));
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    for (std::int64_t written = 0; written < bytes;
         written += static_cast<std::int64_t>(block.size())) {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return path;
}

double seconds(Clock::duration took) {
    return std::chrono::duration<double>(took).count();
}

// Keeps the first 64 characters of the output, the hex digest that stands before the file name. An
// empty string means the command could not be started or printed nothing. Timings of this call
// include starting the shell and the process.
std::string systemDigest(const fs::path& path) {
    const std::string command = "sha256sum '" + path.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    return read ? std::string(line, 64) : std::string();
}

void verifyAgainstSha256sum(benchmark::State& state) {
    constexpr int kRounds = 5;
    const fs::path path = writeFile(std::int64_t{1} << 30);
    const auto ours = kestrova::ai::sha256OfFile(path);
    // These two full reads are also the warm-up. A missing sha256sum gives an empty digest, so it
    // ends here as well.
    if (!ours || *ours != systemDigest(path)) {
        state.SkipWithError("digests differ");
        fs::remove(path);
        return;
    }
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            auto started = Clock::now();
            benchmark::DoNotOptimize(systemDigest(path));
            const double system = seconds(Clock::now() - started);
            started = Clock::now();
            benchmark::DoNotOptimize(kestrova::ai::sha256OfFile(path));
            const double mine = seconds(Clock::now() - started);
            // Above 1 means our code is faster: 2.0 s against 1.6 s gives 1.25.
            ratios.push_back(system / mine);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    // With five rounds this is index 2, the true middle; an even count would give the upper of the
    // two middle values.
    state.counters["median_ratio"] = ratios[ratios.size() / 2];
    fs::remove(path);
}

// Wall time is used because sha256sum works in a child process, whose CPU time isn't counted in
// ours.
BENCHMARK(verifyAgainstSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
