// The GGUF writer and the tiny model generator: byte layout, input checks, atomic writes,
// determinism, and agreement with ggml's own reader.
#include "gguf_gen/gguf_writer.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <system_error>

#include "llama/llama_library.h"
#include "support/temp_dir.h"

// POSIX leaves this declaration to the program. runProgram passes it on so that the child inherits
// the environment unchanged.
extern char** environ;

namespace kestrova::testing {
namespace {

using gguf::GgufWriter;
using gguf::TinyModelOptions;

const std::filesystem::path kBundleLib = std::filesystem::path(KESTROVA_BUNDLE_DIR) / "lib";

// Reads little-endian fields from a serialized file, front to back.
class Cursor {
  public:
    // Only a reference is kept, so the string must outlive the cursor; a temporary would dangle.
    explicit Cursor(const std::string& bytes) : bytes_(bytes) {}

    template <typename T>
    T read() {
        T value{};
        // Running off the end marks the test as failed but does not stop it: the caller gets zero
        // and the position stays put.
        if (pos_ + sizeof(T) > bytes_.size()) {
            ADD_FAILURE() << "read past the end at " << pos_;
            return value;
        }
        // Fields are packed without padding, so they can start at any address and a pointer cast
        // would be misaligned. The bytes are taken in host order, which therefore has to be
        // little-endian.
        std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return value;
    }
    // Strings are a 64-bit length followed by the bytes, with no terminator: "llama" takes 8 + 5 =
    // 13 bytes.
    std::string string() {
        const auto n = read<uint64_t>();
        std::string s = bytes_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    size_t pos() const { return pos_; }

  private:
    const std::string& bytes_;
    size_t pos_ = 0;
};

// A file that can't be opened gives an empty string and no error, so a comparison with real
// content still fails.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(GgufWriter, LaysOutHeaderKeysAndAlignedTensors) {
    GgufWriter w(32);
    w.addString("general.architecture", "llama");
    w.addTensorF32("a", {3}, {1.0f, 2.0f, 3.0f});
    w.addTensorF32("b", {5, 1}, {4, 5, 6, 7, 8});
    const std::string bytes = w.serialize();

    Cursor c(bytes);
    EXPECT_EQ(bytes.substr(0, 4), "GGUF");
    // Steps over the four magic bytes, already checked as text above.
    c.read<uint32_t>();
    EXPECT_EQ(c.read<uint32_t>(), 3u);
    EXPECT_EQ(c.read<uint64_t>(), 2u);  // tensors
    EXPECT_EQ(c.read<uint64_t>(), 2u);  // general.alignment comes first, then ours
    EXPECT_EQ(c.string(), "general.alignment");
    EXPECT_EQ(c.read<uint32_t>(), static_cast<uint32_t>(gguf::ValueType::UInt32));
    EXPECT_EQ(c.read<uint32_t>(), 32u);
    EXPECT_EQ(c.string(), "general.architecture");
    EXPECT_EQ(c.read<uint32_t>(), static_cast<uint32_t>(gguf::ValueType::String));
    EXPECT_EQ(c.string(), "llama");

    // Tensor records follow the last key directly: name, dimension count, dimensions, type,
    // offset. They must be read in this order, and the offset counts from the start of the data
    // section, not of the file.
    struct Info {
        std::string name;
        std::vector<uint64_t> dims;
        uint64_t offset;
    };
    std::vector<Info> infos;
    for (int i = 0; i < 2; ++i) {
        Info info{c.string(), {}, 0};
        const auto nDims = c.read<uint32_t>();
        for (uint32_t d = 0; d < nDims; ++d) {
            info.dims.push_back(c.read<uint64_t>());
        }
        EXPECT_EQ(c.read<uint32_t>(), 0u);  // F32
        info.offset = c.read<uint64_t>();
        infos.push_back(info);
    }
    EXPECT_EQ(infos[0].name, "a");
    EXPECT_EQ(infos[0].offset, 0u);
    EXPECT_EQ(infos[1].dims, (std::vector<uint64_t>{5, 1}));
    EXPECT_EQ(infos[1].offset, 32u);  // 12 bytes of "a", padded to the alignment

    // Rounds up to the next multiple of 32. The header and records here end at byte 176, so the
    // data starts at (176 + 31) / 32 * 32 = 192.
    const size_t dataStart = (c.pos() + 31) / 32 * 32;
    EXPECT_EQ(bytes.size() % 32, 0u);
    // Both tensors take 32 bytes: "a" has 12 and "b" has 20, each padded. The last one is padded
    // too, which makes the file 192 + 64 = 256 bytes.
    EXPECT_EQ(bytes.size(), dataStart + 64);
    float values[5];
    std::memcpy(values, bytes.data() + dataStart + infos[1].offset, sizeof values);
    EXPECT_EQ(values[0], 4.0f);
    EXPECT_EQ(values[4], 8.0f);
}

TEST(GgufWriter, RejectsMalformedInput) {
    // Each action builds its own writer, so no case depends on another. None of them serializes:
    // the constructor or the add call itself has to throw.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"alignment not a power of two", [] { GgufWriter w(24); }},
        {"zero alignment", [] { GgufWriter w(0); }},
        {"duplicate key",
         [] {
             // The writer supplies this key itself, so a single call from outside is already a
             // duplicate.
             GgufWriter w;
             w.addUInt32("general.alignment", 8);
         }},
        {"empty key",
         [] {
             GgufWriter w;
             w.addBool("", true);
         }},
        {"data does not fill dims",
         [] {
             GgufWriter w;
             w.addTensorF32("t", {2, 2}, {1, 2, 3});
         }},
        {"no dims",
         [] {
             GgufWriter w;
             w.addTensorF32("t", {}, {});
         }},
        {"five dims",
         [] {
             GgufWriter w;
             // One value does fill 1x1x1x1x1, so the number of dimensions is the only thing wrong.
             w.addTensorF32("t", {1, 1, 1, 1, 1}, {1});
         }},
        {"empty dim",
         [] {
             GgufWriter w;
             // Zero values match a dimension of zero, so the element count agrees and the
             // dimension itself must be refused.
             w.addTensorF32("t", {0}, {});
         }},
        {"duplicate tensor",
         [] {
             GgufWriter w;
             w.addTensorF32("t", {1}, {1});
             w.addTensorF32("t", {1}, {2});
         }},
    };
    for (const auto& [name, action] : cases) {
        EXPECT_THROW(action(), std::invalid_argument) << name;
    }
}

TEST(GgufWriter, WritesAtomicallyAndReportsFailures) {
    TempDir dir;
    GgufWriter w;
    w.addTensorF32("t", {2}, {1, 2});

    const auto missing = dir.path() / "absent" / "model.gguf";
    // Caught by hand because the error code matters as well as the type: the caller must be able
    // to see ENOENT.
    try {
        w.write(missing);
        ADD_FAILURE() << "writing into a missing folder succeeded";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
    }

    const auto target = dir.path() / "model.gguf";
    w.write(target);
    w.write(target);  // replacing an existing file is fine
    EXPECT_EQ(readFile(target), w.serialize());
    // Two writes to one target must leave one entry; a leftover from either would raise the count.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

TEST(TinyModel, IsDeterministicForASeed) {
    // Two separate builds with one seed must match byte for byte. Another seed may change the
    // contents but not the size, so the layout does not depend on it.
    const std::string a = gguf::buildTinyLlamaModel({.seed = 3}).serialize();
    EXPECT_EQ(a, gguf::buildTinyLlamaModel({.seed = 3}).serialize());
    const std::string b = gguf::buildTinyLlamaModel({.seed = 4}).serialize();
    EXPECT_EQ(a.size(), b.size());
    EXPECT_NE(a, b);
    EXPECT_LT(a.size(), 1u << 20);  // stays tiny
}

TEST(TinyModel, VocabularyHasSpecialsBytesAndWordPieces) {
    // Ids 0 to 2 are the specials, 3 to 258 the 256 byte tokens (byte b has id 3 + b), and word
    // pieces start at 259.
    const auto tokens = gguf::tinyVocabulary(768);
    ASSERT_EQ(tokens.size(), 768u);
    EXPECT_EQ(tokens[0], "<unk>");
    EXPECT_EQ(tokens[1], "<s>");
    EXPECT_EQ(tokens[2], "</s>");
    EXPECT_EQ(tokens[3], "<0x00>");
    EXPECT_EQ(tokens[3 + 0x0A], "<0x0A>");
    EXPECT_EQ(tokens[3 + 0xFF], "<0xFF>");
    EXPECT_EQ(tokens[259], "\xE2\x96\x81");
    EXPECT_EQ(tokens[260], "\xE2\x96\x81the");
    // A set drops duplicates, so equal sizes mean that every token is distinct.
    EXPECT_EQ(std::set<std::string>(tokens.begin(), tokens.end()).size(), tokens.size());

    // The largest size is accepted and one below the smallest is refused.
    EXPECT_EQ(gguf::tinyVocabulary(gguf::kMaxVocabSize).size(), gguf::kMaxVocabSize);
    EXPECT_THROW(gguf::tinyVocabulary(gguf::kMinVocabSize - 1), std::invalid_argument);
}

TEST(TinyModel, RejectsShapesTheRuntimeCannotLoad) {
    // Each case changes one option and leaves the rest at their defaults, among them 4 heads over
    // an embedding of 64. So 66 does not divide by 4, 60 gives heads of 15, and 3 key/value heads
    // do not divide 4. A vocabulary of 259 has room for the specials and byte tokens but no word
    // piece.
    const std::vector<std::pair<const char*, TinyModelOptions>> cases = {
        {"vocabulary too small", {.vocabSize = 259}},
        {"vocabulary too large", {.vocabSize = gguf::kMaxVocabSize + 1}},
        {"context too short", {.contextLength = 4}},
        {"heads do not divide embedding", {.embeddingLength = 66}},
        {"odd head size", {.embeddingLength = 60}},
        {"kv heads do not divide heads", {.headCountKv = 3}},
        {"no blocks", {.blockCount = 0}},
    };
    for (const auto& [name, options] : cases) {
        EXPECT_THROW(gguf::buildTinyLlamaModel(options), std::invalid_argument) << name;
    }
}

TEST(TinyModel, GgmlReaderAgreesWithTheLayout) {
    std::string error;
    auto reader = GgufReader::open(kBundleLib, error);
    ASSERT_TRUE(reader.has_value()) << error;

    TempDir dir;
    const auto path = dir.path() / "tiny.gguf";
    gguf::writeTinyLlamaModel(path, {.seed = 9, .vocabSize = 300, .contextLength = 128});

    // With no_alloc set and no ggml context asked for, only the metadata is read, not the tensor
    // data.
    gguf_context* ctx = reader->initFromFile(path.c_str(), {.no_alloc = true, .ctx = nullptr});
    ASSERT_NE(ctx, nullptr);
    // Declared after `reader`, so it is destroyed first, while the reader that supplied the free
    // function still exists.
    std::unique_ptr<gguf_context, void (*)(gguf_context*)> owned(ctx, reader->free);

    EXPECT_EQ(reader->getAlignment(ctx), 32u);
    EXPECT_EQ(reader->getDataOffset(ctx) % 32, 0u);
    EXPECT_STREQ(reader->getValStr(ctx, reader->findKey(ctx, "general.architecture")), "llama");
    EXPECT_EQ(reader->getValU32(ctx, reader->findKey(ctx, "llama.context_length")), 128u);
    const int64_t tokensKey = reader->findKey(ctx, "tokenizer.ggml.tokens");
    // A missing key gives a negative id, which must not be used as an index below.
    ASSERT_GE(tokensKey, 0);
    EXPECT_EQ(reader->getArrN(ctx, tokensKey), 300u);
    // 'A' is byte 0x41, or 65, so its token has id 68.
    EXPECT_STREQ(reader->getArrStr(ctx, tokensKey, 3 + 'A'), "<0x41>");

    EXPECT_EQ(reader->getNTensors(ctx),
              3 + 9 * 2);  // embeddings, output norm and head; 9 per block
    const int64_t embd = reader->findTensor(ctx, "token_embd.weight");
    ASSERT_GE(embd, 0);
    // ggml lists the row length first: 64 values per row, then one row for each of the 300 tokens.
    EXPECT_EQ(reader->getTensorNe(ctx, embd)[0], 64);
    EXPECT_EQ(reader->getTensorNe(ctx, embd)[1], 300);
    const int64_t k = reader->findTensor(ctx, "blk.1.attn_k.weight");
    ASSERT_GE(k, 0);
    EXPECT_EQ(reader->getTensorNe(ctx, k)[1], 32);  // 2 key/value heads of 16
    // Offsets count from the data section, whose own start was checked above, so both being
    // multiples of 32 aligns each tensor within the file.
    for (int64_t i = 0; i < reader->getNTensors(ctx); ++i) {
        EXPECT_EQ(reader->getTensorOffset(ctx, i) % 32, 0u);
        EXPECT_EQ(reader->getTensorType(ctx, i), GGML_TYPE_F32);
    }
}

// Returns the exit status, or -1 when the program can't be started or is ended by a signal, which
// keeps those cases apart from the statuses 0, 1 and 2 tested below. `args` is a copy because argv
// needs writable strings.
int runProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    // Blocks until the child has ended, so a caller can read its output file right away.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GgufGenProgram, WritesTheModelAndRejectsBadArguments) {
    TempDir dir;
    const std::string out = (dir.path() / "cli.gguf").string();
    EXPECT_EQ(runProgram({GGUF_GEN_PATH, out, "--seed", "7", "--vocab", "300", "--ctx", "64"}), 0);
    // The program must produce the same bytes as the library does for equal options, which relies
    // on the generator being deterministic.
    EXPECT_EQ(
        readFile(out),
        gguf::buildTinyLlamaModel({.seed = 7, .vocabSize = 300, .contextLength = 64}).serialize());

    // Command lines that can't be understood: no output path, an option without its value,
    // trailing characters after a number, a negative number, an unknown option, and a second path.
    // All must exit with 2.
    const std::vector<std::vector<std::string>> bad = {
        {GGUF_GEN_PATH},
        {GGUF_GEN_PATH, out, "--seed"},
        {GGUF_GEN_PATH, out, "--vocab", "12x"},
        {GGUF_GEN_PATH, out, "--vocab", "-5"},
        {GGUF_GEN_PATH, out, "--bogus"},
        {GGUF_GEN_PATH, out, out},
    };
    for (const auto& args : bad) {
        EXPECT_EQ(runProgram(args), 2) << args.back();
    }
    // Status 1 is for commands that parse but whose work fails: 5 is a number but too small a
    // vocabulary, and the next path lies in a folder that does not exist.
    EXPECT_EQ(runProgram({GGUF_GEN_PATH, out, "--vocab", "5"}), 1);  // well-formed, unloadable
    EXPECT_EQ(runProgram({GGUF_GEN_PATH, (dir.path() / "no" / "x.gguf").string()}), 1);
}

}  // namespace
}  // namespace kestrova::testing
