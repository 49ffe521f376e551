// The look at a model file's first bytes: a real model from our generator passes, and each way a
// file can fail to be one (random bytes, a cut-off header, another magic or version, counts the
// file cannot hold, a first key that is not one) is named.
#include "kestro_llama/gguf_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "gguf_gen/gguf_writer.h"
#include "support/temp_dir.h"

namespace kestrova::llama {
namespace {

namespace fs = std::filesystem;
using Problem = GgufHeaderProblem;

std::string tinyModelBytes() {
    return gguf::buildTinyLlamaModel({}).serialize();
}

// Overwrites sizeof(T) bytes in place, so the text must already reach past the offset, and its
// length stays the same. T sets the field's width: 32 bits for the version, 64 for the counts and
// the key length.
template <typename T>
void put(std::string& bytes, std::size_t at, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // Shifting puts the lowest byte first whatever the host's byte order: version 1 at offset
        // 4 becomes 01 00 00 00.
        bytes[at + i] = static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xff);
    }
}

std::string randomBytes(std::size_t size) {
    // The fixed seed gives the same bytes on every run, so a failing case can be repeated.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        byte = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

struct HeaderCase {
    const char* name;
    // A function rather than the bytes themselves, so a case's file is built when its turn comes.
    std::function<std::string()> bytes;
    // Empty when the file must pass as a model.
    std::optional<Problem> expected;
};

std::string tinyWith(const std::function<void(std::string&)>& change) {
    std::string bytes = tinyModelBytes();
    change(bytes);
    return bytes;
}

TEST(GgufHeader, TellsAModelFromFilesThatCannotBeOne) {
    const std::uint32_t newest = newestReadableGgufVersion();
    // The offsets follow the GGUF layout: magic at 0, version at 4, tensor count at 8, key count
    // at 16, length of the first key at 24 and its text from 32. Cutting at 20 therefore splits
    // the key count. A key entry takes at least 13 bytes (8 for the key's length, 4 for the
    // value's type, 1 for a value), so one key for every 10 bytes of file cannot fit. 0x03000000
    // is version 3 with its bytes swapped.
    const std::vector<HeaderCase> cases{
        {"the generator's tiny model", tinyModelBytes, std::nullopt},
        {"random bytes", [] { return randomBytes(1 << 20); }, Problem::wrongMagic},
        {"an empty file", [] { return std::string(); }, Problem::truncated},
        {"cut inside the magic", [] { return tinyModelBytes().substr(0, 3); }, Problem::truncated},
        {"cut inside the counts", [] { return tinyModelBytes().substr(0, 20); },
         Problem::truncated},
        {"another magic",
         [] { return tinyWith([](std::string& b) { std::memcpy(b.data(), "GGML", 4); }); },
         Problem::wrongMagic},
        {"version 1", [] { return tinyWith([](std::string& b) { put<std::uint32_t>(b, 4, 1); }); },
         Problem::unsupportedVersion},
        {"a version newer than this llama.cpp reads",
         [newest] { return tinyWith([newest](std::string& b) { put(b, 4, newest + 1); }); },
         Problem::unsupportedVersion},
        {"the other byte order",
         [] { return tinyWith([](std::string& b) { put<std::uint32_t>(b, 4, 0x03000000); }); },
         Problem::unsupportedVersion},
        {"no tensors", [] { return tinyWith([](std::string& b) { put<std::uint64_t>(b, 8, 0); }); },
         Problem::implausibleCounts},
        {"no keys", [] { return tinyWith([](std::string& b) { put<std::uint64_t>(b, 16, 0); }); },
         Problem::implausibleCounts},
        {"2^40 tensors",
         [] { return tinyWith([](std::string& b) { put<std::uint64_t>(b, 8, 1ULL << 40); }); },
         Problem::implausibleCounts},
        {"a negative key count",
         [] { return tinyWith([](std::string& b) { put<std::uint64_t>(b, 16, 1ULL << 63); }); },
         Problem::implausibleCounts},
        {"more keys than the file could hold",
         [] { return tinyWith([](std::string& b) { put<std::uint64_t>(b, 16, b.size() / 10); }); },
         Problem::implausibleCounts},
        {"an empty first key",
         [] { return tinyWith([](std::string& b) { put<std::uint64_t>(b, 24, 0); }); },
         Problem::malformedMetadata},
        {"a first key longer than the file",
         [] { return tinyWith([](std::string& b) { put<std::uint64_t>(b, 24, b.size()); }); },
         Problem::malformedMetadata},
        {"a first key of control bytes",
         [] { return tinyWith([](std::string& b) { b[32] = '\x01'; }); },
         Problem::malformedMetadata},
        {"the right start over random bytes",
         [] {
             std::string bytes = randomBytes(1 << 20);
             std::memcpy(bytes.data(), "GGUF", 4);
             // With magic and version right the check gets as far as the counts, which are still
             // random 64-bit numbers.
             put<std::uint32_t>(bytes, 4, 3);
             return bytes;
         },
         Problem::implausibleCounts},
    };
    kestrova::testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.bytes();
        const fs::path file = dir.path() / "model.gguf";
        // All cases share one path, so the previous case's bytes must go first. The unnamed stream
        // closes at the end of this statement, which puts the bytes in the file before the check
        // opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        const GgufHeaderCheck check = checkGgufHeaderOfFile(file);
        EXPECT_EQ(check.problem, c.expected)
            << (check.problem ? describeGgufHeaderProblem(*check.problem) : "passed");
        // A header comes back exactly when no problem is expected.
        EXPECT_EQ(check.header.has_value(), !c.expected.has_value());
    }
    // A file that cannot be opened is told apart from an empty one, which counts as truncated.
    EXPECT_EQ(checkGgufHeaderOfFile(dir.path() / "missing.gguf").problem, Problem::unreadable);
}

TEST(GgufHeader, ReadsTheRealHeaderAndOnlyItsStart) {
    const std::string bytes = tinyModelBytes();
    const auto check = checkGgufHeader(bytes, bytes.size());
    // Stops the test here on failure, because the lines below dereference the header.
    ASSERT_TRUE(check.ok());
    EXPECT_EQ(check.header->version, gguf::kGgufVersion);
    EXPECT_GT(check.header->tensorCount, 0u);
    EXPECT_GT(check.header->keyValueCount, 0u);
    // The start alone decides: the same first bytes of a file of a catalogue model's size pass.
    EXPECT_TRUE(checkGgufHeader(bytes.substr(0, 4096), 1153529216).ok());
    // A short header of a large file cannot be judged: it is never taken as whole.
    EXPECT_EQ(checkGgufHeader(bytes.substr(0, 16), 1153529216).problem, Problem::truncated);
}

}  // namespace
}  // namespace kestrova::llama
