// The tiny random-weight llama model. Architecture keys and tensor names are those llama.cpp
// reads for the "llama" architecture; shapes are in ggml order (row length first).
#include <cmath>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "gguf_gen/gguf_writer.h"

namespace kestrova::gguf {
namespace {

// SentencePiece token types as stored in "tokenizer.ggml.token_type".
constexpr int32_t kTokenNormal = 1;
constexpr int32_t kTokenUnknown = 2;
constexpr int32_t kTokenControl = 3;
constexpr int32_t kTokenByte = 6;

// These two counts add up to 259, the id of the first word piece. They must match the order in
// which tinyVocabulary lays down its fixed tokens, because the types and scores are assigned by
// position.
constexpr uint32_t kControlTokens = 3;  // <unk>, <s>, </s>
constexpr uint32_t kByteTokens = 256;

// "▁" (U+2581) marks a word start in SentencePiece vocabularies.
constexpr const char* kSpace = "\xE2\x96\x81";

// The order matters, since a word's place decides both its id and its score. The bare word-start
// mark takes id 259, so "the" with its mark gets id 260 and score -1. Moving or inserting a word
// shifts the ids of those after it.
constexpr const char* kCommonWords[] = {
    "the",   "of",    "and",   "to",    "a",     "in",     "is",    "you",   "that",  "it",
    "he",    "was",   "for",   "on",    "are",   "as",     "with",  "his",   "they",  "I",
    "at",    "be",    "this",  "have",  "from",  "or",     "one",   "had",   "by",    "word",
    "but",   "not",   "what",  "all",   "were",  "we",     "when",  "your",  "can",   "said",
    "there", "use",   "an",    "each",  "which", "she",    "do",    "how",   "their", "if",
    "will",  "up",    "other", "about", "out",   "many",   "then",  "them",  "these", "so",
    "some",  "her",   "would", "make",  "like",  "him",    "into",  "time",  "has",   "look",
    "two",   "more",  "write", "go",    "see",   "number", "no",    "way",   "could", "people",
    "my",    "than",  "first", "water", "been",  "call",   "who",   "oil",   "its",   "now",
    "find",  "long",  "down",  "day",   "did",   "get",    "come",  "made",  "may",   "part",
    "note",  "notes", "cat",   "sat",   "mat",   "dog",    "hello", "world", "today", "list",
    "idea",  "plan",  "task",  "read",  "book",  "work",   "home",  "meet",  "week",  "year",
};

constexpr const char* kPunctuation[] = {".", ",", "!", "?", "'", ":", ";", "-", "(", ")"};

// splitmix64: tiny, and the same sequence on every platform and library version.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}

    // The state moves on by a fixed odd step, wrapping in unsigned arithmetic, and the output is a
    // mix of the new state. Because the step comes before the mixing, seed 0 works like any other
    // seed.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [-scale, scale).
    float symmetric(float scale) {
        // The top 24 bits fit a float's significand exactly, so no rounding can lift unit to 1.
        // The value 2^23 gives 0.5 and a weight of 0; the largest, 2^24 - 1, stays just below
        // scale.
        const float unit = static_cast<float>(next() >> 40) * 0x1.0p-24f;
        return (2.0f * unit - 1.0f) * scale;
    }

  private:
    uint64_t state_;
};

// The range shrinks with the square root of the row length, so that a row times an input vector
// has a similar spread at any width; a row of 768 draws from about ±0.036. Each call takes
// rowLength * rows numbers from the shared generator.
std::vector<float> randomWeights(Random& random, uint64_t rowLength, uint64_t rows) {
    const float scale = 1.0f / std::sqrt(static_cast<float>(rowLength));
    std::vector<float> data(rowLength * rows);
    for (float& w : data) {
        w = random.symmetric(scale);
    }
    return data;
}

void validate(const TinyModelOptions& o) {
    if (o.vocabSize < kMinVocabSize || o.vocabSize > kMaxVocabSize) {
        throw std::invalid_argument("vocabulary size must be between " +
                                    std::to_string(kMinVocabSize) + " and " +
                                    std::to_string(kMaxVocabSize));
    }
    if (o.contextLength < 8 || o.contextLength > (1u << 20)) {
        throw std::invalid_argument("context length must be between 8 and 1048576");
    }
    // The zero checks must come before the remainder checks below, which divide by these counts.
    if (o.embeddingLength == 0 || o.blockCount == 0 || o.headCount == 0 || o.headCountKv == 0 ||
        o.feedForwardLength == 0) {
        throw std::invalid_argument("model dimensions must not be zero");
    }
    // Rotary position encoding turns the values of a head in pairs, hence the even size. A length
    // of 64 with 4 heads gives 16 and passes; 36 with 4 heads gives 9 and is refused.
    if (o.embeddingLength % o.headCount != 0 || (o.embeddingLength / o.headCount) % 2 != 0) {
        throw std::invalid_argument("embedding length must split into heads of even size");
    }
    // Each key/value head serves an equal group of query heads: 4 heads with 2 key/value heads
    // make groups of two, while 4 with 3 cannot be shared out.
    if (o.headCount % o.headCountKv != 0) {
        throw std::invalid_argument("head count must be a multiple of the key/value head count");
    }
}

}  // namespace

// The fixed tokens come first, then pieces in a set order until vocabSize is reached. A smaller
// vocabulary is therefore the beginning of a larger one, and a piece keeps its id when the size
// changes.
std::vector<std::string> tinyVocabulary(uint32_t vocabSize) {
    if (vocabSize < kMinVocabSize || vocabSize > kMaxVocabSize) {
        throw std::invalid_argument("vocabulary size out of range");
    }
    std::vector<std::string> tokens = {"<unk>", "<s>", "</s>"};
    for (unsigned b = 0; b < kByteTokens; ++b) {
        char name[8];
        // The name takes six characters and a null, which fit the buffer. Byte b gets id b + 3, so
        // "<0x41>" is token 68.
        std::snprintf(name, sizeof name, "<0x%02X>", b);
        tokens.emplace_back(name);
    }

    // Word pieces, most common first: whole words, punctuation and digits, letters, then letter
    // pairs and triples with and without the word-start mark.
    std::set<std::string> seen(tokens.begin(), tokens.end());
    auto add = [&](std::string piece) {
        // Once the list is full, the remaining calls do nothing. The set drops repeats, which do
        // occur: "a" with the word-start mark comes from the common words and again from the
        // single letters, and keeps its first, better place.
        if (tokens.size() < vocabSize && seen.insert(piece).second) {
            tokens.push_back(std::move(piece));
        }
    };
    add(kSpace);
    for (const char* word : kCommonWords) {
        add(std::string(kSpace) + word);
    }
    for (const char* p : kPunctuation) {
        add(p);
    }
    for (char c = '0'; c <= '9'; ++c) {
        add(std::string(1, c));
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        add(std::string(1, c));
        add(std::string(kSpace) + c);
    }
    // The loops below run in this order, so when the vocabulary fills up partway, the pieces that
    // made it in are those starting with the more frequent letters.
    const std::string letters = "etaoinshrdlcumwfgypbvkjxqz";  // by English frequency
    for (char a : letters) {
        for (char b : letters) {
            add(std::string{a, b});
            add(std::string(kSpace) + a + b);
        }
    }
    for (char a : letters) {
        for (char b : letters) {
            for (char c : letters) {
                add(std::string{a, b, c});
                add(std::string(kSpace) + a + b + c);
            }
        }
    }
    return tokens;
}

GgufWriter buildTinyLlamaModel(const TinyModelOptions& o) {
    // Must come first: the divisions below rely on a head count that is not zero and divides the
    // embedding length.
    validate(o);
    const uint32_t headSize = o.embeddingLength / o.headCount;
    // Width of the key and value projections. A length of 64 with 4 heads and 2 key/value heads
    // gives a head size of 16 and a width of 32; with equal head counts it is the full embedding
    // length.
    const uint32_t kvWidth = headSize * o.headCountKv;

    GgufWriter w;
    w.addString("general.architecture", "llama");
    w.addString("general.name", o.embedding ? "kestrova-tiny-embedding" : "kestrova-tiny-llama");
    w.addUInt32("general.file_type", 0);  // all tensors F32
    w.addUInt32("llama.vocab_size", o.vocabSize);
    w.addUInt32("llama.context_length", o.contextLength);
    w.addUInt32("llama.embedding_length", o.embeddingLength);
    w.addUInt32("llama.block_count", o.blockCount);
    w.addUInt32("llama.feed_forward_length", o.feedForwardLength);
    w.addUInt32("llama.attention.head_count", o.headCount);
    w.addUInt32("llama.attention.head_count_kv", o.headCountKv);
    w.addUInt32("llama.rope.dimension_count", headSize);
    w.addFloat32("llama.rope.freq_base", 10000.0f);
    w.addFloat32("llama.attention.layer_norm_rms_epsilon", 1e-5f);
    // Without causal attention each token sees the whole text, before and after it, and mean
    // pooling then turns the token vectors into one vector for the text.
    if (o.embedding) {
        w.addUInt32("llama.pooling_type", 1);  // mean
        w.addBool("llama.attention.causal", false);
    }

    // The list has to come out exactly vocabSize long, because the header value and the rows of
    // the embedding and output tensors are taken from the option and not from this list.
    std::vector<std::string> tokens = tinyVocabulary(o.vocabSize);
    std::vector<float> scores(tokens.size(), 0.0f);
    std::vector<int32_t> types(tokens.size(), kTokenNormal);
    types[0] = kTokenUnknown;
    types[1] = kTokenControl;
    types[2] = kTokenControl;
    for (uint32_t i = kControlTokens; i < kControlTokens + kByteTokens; ++i) {
        types[i] = kTokenByte;
    }
    // Earlier pieces merge first: the tokenizer prefers the higher score.
    for (size_t i = kControlTokens + kByteTokens; i < tokens.size(); ++i) {
        // The cast comes before the minus sign, since negating the unsigned index would wrap to a
        // huge value. Token 259 scores 0, 260 scores -1 and 269 scores -10.
        scores[i] = -static_cast<float>(i - (kControlTokens + kByteTokens));
    }
    w.addString("tokenizer.ggml.model", "llama");
    w.addStringArray("tokenizer.ggml.tokens", tokens);
    w.addFloat32Array("tokenizer.ggml.scores", scores);
    w.addInt32Array("tokenizer.ggml.token_type", types);
    w.addUInt32("tokenizer.ggml.unknown_token_id", 0);
    w.addUInt32("tokenizer.ggml.bos_token_id", 1);
    w.addUInt32("tokenizer.ggml.eos_token_id", 2);
    w.addBool("tokenizer.ggml.add_bos_token", true);
    w.addBool("tokenizer.ggml.add_eos_token", o.embedding);

    // One generator feeds the tensors in the order they are added. Adding, resizing or moving a
    // random tensor changes the weights of those after it for the same seed; the norm tensors are
    // all ones and draw nothing.
    Random random(o.seed);
    const uint64_t embd = o.embeddingLength;
    const uint64_t vocab = o.vocabSize;
    const uint64_t ff = o.feedForwardLength;
    auto ones = [](uint64_t n) { return std::vector<float>(n, 1.0f); };

    w.addTensorF32("token_embd.weight", {embd, vocab}, randomWeights(random, embd, vocab));
    for (uint32_t i = 0; i < o.blockCount; ++i) {
        const std::string blk = "blk." + std::to_string(i) + ".";
        w.addTensorF32(blk + "attn_norm.weight", {embd}, ones(embd));
        w.addTensorF32(blk + "attn_q.weight", {embd, embd}, randomWeights(random, embd, embd));
        w.addTensorF32(blk + "attn_k.weight", {embd, kvWidth},
                       randomWeights(random, embd, kvWidth));
        w.addTensorF32(blk + "attn_v.weight", {embd, kvWidth},
                       randomWeights(random, embd, kvWidth));
        w.addTensorF32(blk + "attn_output.weight", {embd, embd}, randomWeights(random, embd, embd));
        w.addTensorF32(blk + "ffn_norm.weight", {embd}, ones(embd));
        w.addTensorF32(blk + "ffn_gate.weight", {embd, ff}, randomWeights(random, embd, ff));
        // The way back from the feed-forward width, so the row length is ff, and the weights are
        // scaled by ff rather than by the embedding length.
        w.addTensorF32(blk + "ffn_down.weight", {ff, embd}, randomWeights(random, ff, embd));
        w.addTensorF32(blk + "ffn_up.weight", {embd, ff}, randomWeights(random, embd, ff));
    }
    w.addTensorF32("output_norm.weight", {embd}, ones(embd));
    // Drawn anew, so the output matrix does not share the values of the token embedding.
    w.addTensorF32("output.weight", {embd, vocab}, randomWeights(random, embd, vocab));
    return w;
}

// The fields not set here keep their defaults, so the default head count has to divide 768 into
// even heads. The command line tool copies these four fields one by one; a fifth one set here must
// be copied there too.
TinyModelOptions tinyEmbeddingModelOptions() {
    TinyModelOptions o;
    o.embedding = true;
    o.contextLength = 2048;
    o.embeddingLength = 768;
    o.blockCount = 1;
    return o;
}

void writeTinyLlamaModel(const std::filesystem::path& path, const TinyModelOptions& options) {
    buildTinyLlamaModel(options).write(path);
}

}  // namespace kestrova::gguf
