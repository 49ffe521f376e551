// The embedding load of the llama.cpp engine and the tokenizer worker, with the tiny embedding
// model; the segment cache and the cap on a hand-made encoder.
#include <gtest/gtest.h>

#include <cmath>

#include "embeddings/embedding_test_support.h"
#include "features/ai/embeddings/runtime/embedding_tokenizer.h"
#include "kestro_llama/llama_engine.h"

namespace kestrova::testing {
namespace {

using embeddings::EmbeddingTokenizer;
using embeddings::EmbeddingTokens;
using embeddings::SegmentedTokenEncoder;

// An empty path stands for the shared tiny model. The cap is 512 ids, begin and end included. A
// failed load comes out of this call as an exception, which the bad-file test below relies on.
std::shared_ptr<EmbeddingTokenizer> spawnTokenizer(std::string path = {}) {
    return await(EmbeddingTokenizer::spawn(
        {&embeddingBundleRuntime(), path.empty() ? tinyEmbeddingModel().string() : std::move(path),
         512, "Tiny Embed"}));
}

double norm(const std::vector<float>& v) {
    double sum = 0;
    for (float x : v) {
        sum += double(x) * x;
    }
    return std::sqrt(sum);
}

TEST(EmbeddingEngine, PooledUnitVectorsInBatchOrder) {
    auto tokenizer = spawnTokenizer();
    // The first and third texts are equal on purpose: their vectors are compared with each other,
    // and the second one serves as the contrast.
    const auto tokens = await(tokenizer->encodeAll({"hello world", "the cat sat", "hello world"}));
    auto engine = await(llama::LlamaEngine::start(embeddingBundleRuntime()));
    // Eight sequences limit how many texts share one decode, which the group of 20 further down
    // exceeds.
    const auto loaded = await(engine->load({.path = tinyEmbeddingModel().string(),
                                            .contextTokens = 256,
                                            .gpuLayers = 0,
                                            .batch = 256,
                                            .flashAttention = false,
                                            .sequences = 8,
                                            .embeddings = true}));
    EXPECT_EQ(loaded.embeddingLength, 768);
    EXPECT_EQ(loaded.device, "cpu");

    // The empty id list keeps its place in the result, so vectors still match their inputs by
    // index.
    const auto vectors = await(engine->embed({tokens[0].ids, tokens[1].ids, tokens[2].ids, {}}));
    ASSERT_EQ(vectors.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(vectors[i].size(), 768u);
        EXPECT_NEAR(norm(vectors[i]), 1.0, 1e-4);
    }
    // Equal texts, equal vectors (up to the order of float sums within one decode).
    double apart = 0;
    for (std::size_t k = 0; k < 768; ++k) {
        ASSERT_NEAR(vectors[0][k], vectors[2][k], 1e-5);
        apart += std::fabs(vectors[0][k] - vectors[1][k]);
    }
    // The tolerance above allows at most 768 × 0.00001, about 0.008, in total between equal texts.
    // A sum over 0.1 therefore shows a real difference and not float noise.
    EXPECT_GT(apart, 0.1);
    EXPECT_TRUE(vectors[3].empty());  // nothing to pool

    // Alone or in another order, a text gets the same vector.
    const auto swapped = await(engine->embed({tokens[1].ids, tokens[0].ids}));
    for (std::size_t k = 0; k < 768; ++k) {
        ASSERT_NEAR(swapped[0][k], vectors[1][k], 1e-5);
        ASSERT_NEAR(swapped[1][k], vectors[0][k], 1e-5);
    }
    // Groups larger than one decode are split over several.
    std::vector<std::vector<std::int32_t>> many(20, tokens[1].ids);
    // With eight sequences to a decode, 20 lists need at least three. The last vector is compared
    // because it comes after the splits, where a wrong offset would show.
    const auto split = await(engine->embed(many));
    ASSERT_EQ(split.size(), 20u);
    for (std::size_t k = 0; k < 768; ++k) {
        ASSERT_NEAR(split[19][k], vectors[1][k], 1e-5);
    }
    await(engine->dispose());
}

TEST(EmbeddingTokenizerTest, BeginEndAndTheCapAt512) {
    auto tokenizer = spawnTokenizer();
    // Measures the tokenizer instead of assuming its ids for a dot. The empty text shows that
    // begin and end alone take two ids.
    const auto probe = await(tokenizer->encodeAll({"", ".", ".."}));
    EXPECT_EQ(probe[0], (EmbeddingTokens{{1, 2}, 2, false, std::nullopt}));
    // Subtracting the two probes cancels whatever surrounds the dots and leaves the cost of one.
    // The lengths below hold only if that cost is exactly one id.
    const std::size_t perDot = probe[2].ids.size() - probe[1].ids.size();
    ASSERT_EQ(perDot, 1u);
    const std::size_t fixed = probe[1].ids.size() - 2 - 1;  // ids besides the dots
    // 510 is the cap of 512 less begin and end. If "." gave 4 ids, `fixed` would be 1 and 509 dots
    // would fill the cap exactly: 2 + 1 + 509 = 512. The other text has one dot more.
    const std::string fits(510 - fixed, '.');
    const std::string over(511 - fixed, '.');
    const auto records = await(tokenizer->encodeAll({fits, over}));
    EXPECT_FALSE(records[0].truncated);
    EXPECT_EQ(records[0].ids.size(), 512u);
    EXPECT_EQ(records[0].tokenCount, 512);
    EXPECT_FALSE(records[0].keptCharacters.has_value());
    EXPECT_TRUE(records[1].truncated);
    // The count is of the whole text before the cut, 513, while the ids stop at 512.
    EXPECT_EQ(records[1].tokenCount, 513);
    ASSERT_EQ(records[1].ids.size(), 512u);
    EXPECT_EQ(records[1].ids, records[0].ids);  // the head of the text, begin and end ids
    EXPECT_EQ(records[1].keptCharacters, static_cast<int>(fits.size()));
}

TEST(EmbeddingTokenizerTest, TruncationKeepsThePromptHeadInFront) {
    auto tokenizer = spawnTokenizer();
    const std::string head = "title: none | text: ";
    const auto cut = await(tokenizer->encodeAll({head + std::string(900, '.')}))[0];
    ASSERT_TRUE(cut.truncated);
    ASSERT_TRUE(cut.keptCharacters.has_value());
    const int kept = *cut.keptCharacters;
    // Tests the kept count from both sides without knowing any token counts: that many dots after
    // the head still fit, one more does not. It also shows that the head itself is not part of the
    // count.
    const auto check = await(
        tokenizer->encodeAll({head + std::string(kept, '.'), head + std::string(kept + 1, '.')}));
    EXPECT_FALSE(check[0].truncated);
    EXPECT_TRUE(check[1].truncated);
}

TEST(EmbeddingTokenizerTest, CloseFailsLaterRequestsAndABadFileFailsTheSpawn) {
    auto tokenizer = spawnTokenizer();
    tokenizer->close();
    // A second close has to be harmless.
    tokenizer->close();
    try {
        (void)await(tokenizer->encodeAll({"x"}));
        // FAIL returns from the test instead of throwing, so the catch below does not swallow it.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Tokenizer closed");
    }
    try {
        (void)spawnTokenizer("/nonexistent/model.gguf");
        FAIL();
    } catch (const std::exception& e) {
        // `rfind` with position 0 is a starts-with check; the rest of the message depends on the
        // load error.
        EXPECT_EQ(std::string(e.what()).rfind("Tiny Embed tokenizer failed to load: ", 0), 0u)
            << e.what();
    }
}

TEST(SegmentedTokenEncoderTest, SegmentsByLineFeedsAndCachesWholeSegments) {
    std::vector<std::string> encoded;
    // Records each call, so a segment served from the cache shows up as a missing entry. It gives
    // one id per byte, and `front()` needs a segment that is not empty.
    SegmentedTokenEncoder encoder([&](std::string_view s) {
        encoded.emplace_back(s);
        return std::vector<std::int32_t>(s.size(), static_cast<std::int32_t>(s.front()));
    });
    EXPECT_TRUE(encoder.encode("").empty());
    // 2 + 2 + 3 ids. A run of line feeds is one segment, and a carriage return stays with its
    // text.
    EXPECT_EQ(encoder.encode("ab\n\ncd\r").size(), 7u);
    EXPECT_EQ(encoded, (std::vector<std::string>{"ab", "\n\n", "cd\r"}));
    // Splits into "cd\r", "\n" and "ab". The single feed is a different key from the cached
    // "\n\n".
    encoder.encode("cd\r\nab");
    EXPECT_EQ(encoded.size(), 4u);  // only "\n" was new

    SegmentedTokenEncoder bounded([](std::string_view) { return std::vector<std::int32_t>{7}; });
    for (int i = 0; i < 20000; ++i) {
        bounded.encode(std::to_string(i));
    }
    EXPECT_EQ(bounded.cachedSegments(), 20000u);
    // A new segment that meets a full cache of 20000 empties it first and is then stored alone,
    // hence 1.
    bounded.encode("one more");
    EXPECT_EQ(bounded.cachedSegments(), 1u);
}

TEST(SegmentedTokenEncoderTest, PromptHeads) {
    // The head ends at the first separator, even if the body holds another one. An empty title
    // still counts, while a line feed in the title or a capital T means no head.
    const std::pair<std::string, std::string> cases[] = {
        {"title: A | text: body", "title: A | text: "},
        {"title:  | text: body", "title:  | text: "},
        {"title: a | text: b | text: c", "title: a | text: "},
        {"task: search result | query: x", "task: search result | query: "},
        {"title: a\n | text: b", ""},
        {"Title: a | text: b", ""},
        {"plain", ""},
    };
    for (const auto& [text, head] : cases) {
        EXPECT_EQ(embeddings::promptHead(text), head) << text;
    }
    // Cut by characters: the kept count is of grapheme clusters after the head.
    SegmentedTokenEncoder perByte(
        [](std::string_view s) { return std::vector<std::int32_t>(s.size(), 5); });
    // The cap of 22 less the begin and end ids leaves 20 for the text. After the head 3 are left:
    // the first "é" takes 2 and the second no longer fits.
    const auto out =
        embeddings::tokenizeCapped(perByte, "task: q | query: \xC3\xA9\xC3\xA9\xC3\xA9", 22, 1, 2);
    EXPECT_TRUE(out.truncated);
    EXPECT_EQ(out.keptCharacters, 1);  // 17 head bytes + one 2-byte "é" fit in 20
}

}  // namespace
}  // namespace kestrova::testing
