// Writes GGUF model files without ggml: a small key/value + F32 tensor writer, and a tiny
// random-weight llama-architecture model that tests use to exercise the on-device runtime.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::gguf {

// Value type tags of the GGUF key/value section.
enum class ValueType : uint32_t {
    UInt8 = 0,
    Int8 = 1,
    UInt16 = 2,
    Int16 = 3,
    UInt32 = 4,
    Int32 = 5,
    Float32 = 6,
    Bool = 7,
    String = 8,
    Array = 9,
    UInt64 = 10,
    Int64 = 11,
    Float64 = 12,
};

inline constexpr uint32_t kGgufVersion = 3;
inline constexpr uint32_t kDefaultAlignment = 32;

// Collects metadata and F32 tensors, then writes one GGUF v3 file. Keys and tensor names must be
// unique; every mistake is an std::invalid_argument thrown where it is made.
class GgufWriter {
  public:
    // alignment: of the tensor data section and of every tensor in it (a power of two); written
    // as "general.alignment".
    explicit GgufWriter(uint32_t alignment = kDefaultAlignment);

    void addUInt32(std::string_view key, uint32_t value);
    void addInt32(std::string_view key, int32_t value);
    void addFloat32(std::string_view key, float value);
    void addBool(std::string_view key, bool value);
    void addString(std::string_view key, std::string_view value);
    void addStringArray(std::string_view key, const std::vector<std::string>& values);
    void addFloat32Array(std::string_view key, const std::vector<float>& values);
    void addInt32Array(std::string_view key, const std::vector<int32_t>& values);

    // dims in ggml order: dims[0] is the length of a row (the fastest-varying index).
    void addTensorF32(std::string_view name, std::vector<uint64_t> dims, std::vector<float> data);

    // The whole file as bytes.
    std::string serialize() const;

    // Writes atomically (temporary file, fsync, rename); throws std::system_error on I/O failure
    // and leaves no partial file behind.
    void write(const std::filesystem::path& path) const;

  private:
    struct Tensor {
        std::string name;
        std::vector<uint64_t> dims;
        std::vector<float> data;
    };

    void addEntry(std::string_view key, ValueType type, const std::string& payload);

    uint32_t alignment_;
    std::vector<std::pair<std::string, std::string>> entries_;  // key, type tag + value bytes
    std::vector<Tensor> tensors_;
};

// Shape of the generated model. The defaults give a model of well under a megabyte that
// llama.cpp loads and runs in milliseconds.
struct TinyModelOptions {
    uint64_t seed = 1;
    uint32_t vocabSize = 768;  // 3 control + 256 byte tokens + word pieces
    uint32_t contextLength = 256;
    uint32_t embeddingLength = 64;
    uint32_t blockCount = 2;
    uint32_t headCount = 4;
    uint32_t headCountKv = 2;
    uint32_t feedForwardLength = 128;
    // A sentence-embedding variant: bidirectional attention, mean pooling named in the file, and
    // the end token appended by the tokenizer.
    bool embedding = false;
};

// The embedding variant at the search model's width (768), one block, a few megabytes.
TinyModelOptions tinyEmbeddingModelOptions();

inline constexpr uint32_t kMinVocabSize = 260;
inline constexpr uint32_t kMaxVocabSize = 32000;

// The "llama" (SentencePiece-style) vocabulary of the tiny model: <unk>, <s>, </s>, the byte
// tokens "<0x00>".."<0xFF>", then word pieces such as "▁the", most common first.
std::vector<std::string> tinyVocabulary(uint32_t vocabSize);

// Builds the tiny model; deterministic for a given set of options. Throws std::invalid_argument
// for options llama.cpp could not load (vocabulary out of range, heads not dividing evenly...).
GgufWriter buildTinyLlamaModel(const TinyModelOptions& options);

// buildTinyLlamaModel(options).write(path).
void writeTinyLlamaModel(const std::filesystem::path& path, const TinyModelOptions& options = {});

}  // namespace kestrova::gguf
