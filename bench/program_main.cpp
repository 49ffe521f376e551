// The entry of every benchmark program, in place of Google Benchmark's own: --help says how the
// program is used before the library's flags, and anything the library does not take is refused
// with exit 2 (the library's main returns 1 for it, as for a failed run) before a benchmark or its
// fixture runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string_view>

namespace {

void printUsage(std::FILE* out, std::string_view program) {
    std::fprintf(out,
                 "usage: %.*s [--benchmark_filter=REGEX] [--benchmark_repetitions=N] "
                 "[--benchmark_min_time=S] [other --benchmark_* flags]\n"
                 "Runs this program's benchmarks (docs/benchmarks.md says what each measures); "
                 "--benchmark_list_tests=true lists them.\n",
                 static_cast<int>(program.size()), program.data());
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view program = argc > 0 ? argv[0] : "bench";
    if (const auto slash = program.rfind('/'); slash != std::string_view::npos) {
        program.remove_prefix(slash + 1);
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout, program);
            benchmark::PrintDefaultHelp();
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        std::fprintf(stderr, "%.*s: unknown option %s\n", static_cast<int>(program.size()),
                     program.data(), argv[1]);
        printUsage(stderr, program);
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
