// gguf_gen <out.gguf> [--embedding] [--seed N] [--vocab N] [--ctx N]: writes the tiny random-weight
// llama model that tests and local runs of the on-device runtime use; --embedding writes the
// search-model variant.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "gguf_gen/gguf_writer.h"

namespace {

// The text must be used up to its last character, so "12x", " 5" and an empty string give nullopt.
// A minus sign is refused for the unsigned types used here, and so is "4294967296" for uint32_t,
// which would otherwise wrap to 0.
template <typename T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

constexpr const char* kUsage =
    "usage: gguf_gen <out.gguf> [--embedding] [--seed N] [--vocab N] [--ctx N]\n"
    "Writes a tiny random-weight llama model to <out.gguf>; --embedding writes the search-model\n"
    "variant.\n";

int usage(std::string_view message, std::string_view detail = {}) {
    // A string_view need not end in a null, so each one is printed with its length as the
    // precision, which printf takes as an int.
    std::fprintf(stderr, "gguf_gen: %.*s%s%.*s\n%s", static_cast<int>(message.size()),
                 message.data(), detail.empty() ? "" : " ", static_cast<int>(detail.size()),
                 detail.data(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kestrova::gguf;
    std::optional<std::string_view> out;
    TinyModelOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Raises the context length but never lowers it: "--ctx 512 --embedding" ends at 2048 and
        // "--ctx 4096 --embedding" at 4096. A --ctx that comes later still overrides, so
        // "--embedding --ctx 512" ends at 512.
        if (arg == "--embedding") {
            const TinyModelOptions embedding = tinyEmbeddingModelOptions();
            options.embedding = true;
            options.embeddingLength = embedding.embeddingLength;
            options.blockCount = embedding.blockCount;
            options.contextLength = std::max(options.contextLength, embedding.contextLength);
            continue;
        }
        if (arg == "--seed" || arg == "--vocab" || arg == "--ctx") {
            if (i + 1 >= argc) {
                return usage("missing value after", arg);
            }
            // The next argument is taken as the value whatever it looks like: "--seed --vocab"
            // fails as a bad number.
            const std::string_view value = argv[++i];
            bool ok = true;
            if (arg == "--seed") {
                const auto n = parseNumber<uint64_t>(value);
                ok = n.has_value();
                options.seed = n.value_or(0);
            } else {
                // The 0 stored for unreadable text is never used, because the check below returns
                // first. A typed 0 does pass here and is refused when the model is built.
                const auto n = parseNumber<uint32_t>(value);
                ok = n.has_value();
                (arg == "--vocab" ? options.vocabSize : options.contextLength) = n.value_or(0);
            }
            if (!ok) {
                return usage("option values must be non-negative whole numbers");
            }
        } else if (!arg.empty() && arg.front() == '-') {
            return usage("unknown option", arg);
        } else if (out) {
            return usage("only one output file may be given");
        } else {
            out = arg;
        }
    }
    if (!out) {
        return usage("no output file given");
    }
    // Exit code 1 means the model could not be built or written, 2 a bad command line. Options out
    // of range throw before the output path is used.
    try {
        writeTinyLlamaModel(std::filesystem::path(*out), options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gguf_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
