// The fuzzers' entry point in the ordinary build: each seed input of the fuzzer's corpus is handed
// to LLVMFuzzerTestOneInput once, in name order, so the suite proves every fuzzer still compiles,
// links and accepts its seeds (a trap or abort fails the test, and the sanitizer build checks the
// same runs). `make fuzz` builds the same target sources against libFuzzer to search for new
// inputs.
// Usage: <fuzzer> <file or folder>...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// Every regular file named on the command line or found below a named folder.
bool collect(const char* argument, std::vector<fs::path>& inputs) {
    std::error_code error;
    const fs::path path(argument);
    if (fs::is_regular_file(path, error)) {
        inputs.push_back(path);
        return true;
    }
    if (!fs::is_directory(path, error)) {
        std::fprintf(stderr, "seed replay: %s is neither a file nor a folder\n", argument);
        return false;
    }
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error)) {
            inputs.push_back(it->path());
        }
    }
    if (error) {
        std::fprintf(stderr, "seed replay: cannot read %s: %s\n", argument,
                     error.message().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (!collect(argv[i], inputs)) {
            return 2;
        }
    }
    // A replay over nothing would pass without having run the target once.
    if (inputs.empty()) {
        std::fprintf(stderr, "seed replay: no inputs given\n");
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "seed replay: cannot read %s\n", input.c_str());
            return 2;
        }
        // libFuzzer hands over a buffer of exactly the input's size; so does this, even for an
        // empty input, so reading past the end is caught the same way.
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("seed replay: %zu inputs, none failed\n", inputs.size());
    return 0;
}
