// A cheap look at the start of a GGUF model file: the magic, a format version the bound llama.cpp
// reads, tensor and key/value counts that could fit in a file of that size, and a first key that
// reads as one. It tells a file that cannot be a loadable model (random bytes, a cut-off or
// overwritten header) from one that might be, without reading the weights. It proves nothing
// about the weights themselves; that is what a digest is for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::llama {

enum class GgufHeaderProblem {
    unreadable,          // the file could not be opened or read
    truncated,           // it ends inside the header
    wrongMagic,          // it does not start with "GGUF"
    unsupportedVersion,  // a version this llama.cpp does not read (or the other byte order)
    implausibleCounts,   // no tensors or no keys, or more than the file could hold
    malformedMetadata,   // the first key/value entry is not one
};

struct GgufHeader {
    std::uint32_t version = 0;
    std::uint64_t tensorCount = 0;
    std::uint64_t keyValueCount = 0;
};

struct GgufHeaderCheck {
    std::optional<GgufHeader> header;  // set when the header passed
    std::optional<GgufHeaderProblem> problem;
    bool ok() const { return !problem.has_value(); }
};

// The oldest and newest format versions the bound llama.cpp reads.
std::uint32_t oldestReadableGgufVersion();
std::uint32_t newestReadableGgufVersion();

// Bytes of a file's start that the check needs at most (the fixed header and the first key).
inline constexpr std::size_t kGgufHeaderProbeBytes = 24 + 8 + 65535 + 4;

// `head` is the start of a file of `fileSize` bytes (at most kGgufHeaderProbeBytes are looked at).
GgufHeaderCheck checkGgufHeader(std::string_view head, std::uint64_t fileSize);
// Reads the file's start; blocking (a few kilobytes), so call it off the main loop.
GgufHeaderCheck checkGgufHeaderOfFile(const std::filesystem::path& path);

// For logs: "not a GGUF file (wrong magic)".
std::string describeGgufHeaderProblem(GgufHeaderProblem problem);

}  // namespace kestrova::llama
