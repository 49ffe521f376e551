// The engine against the bundled library: prompt caching per sequence, stop reasons, whole UTF-8
// characters, cancel, eviction when the KV cache is full, and every error text.
#include <gtest/gtest.h>

#include <fstream>

#include "core/async/stream_iterator.h"
#include "core/async/timer.h"
#include "kestro_llama/llama_exception.h"
#include "kestro_llama/llama_test_support.h"
#include "support/temp_dir.h"

namespace kestrova::testing {
namespace {

using llama::LlamaEngine;
using llama::LlamaLoadOptions;
using llama::LlamaSampling;
using llama::LlamaStopReason;

const std::string kThe = "\xE2\x96\x81the";
// With temperature 0 the likeliest token wins, so replies follow the chain model's transitions and
// can be compared word for word.
const LlamaSampling kGreedy{.temperature = 0.0, .topK = 40, .topP = 0.95, .minP = 0.0, .seed = 7};

// A chain model in a temporary folder, with an engine loaded from it.
class EngineTest : public ::testing::Test {
  protected:
    // Each pair names a token and the one that follows it; a token without a pair is followed by
    // "the". So "dog" gives "sat" and then the end token, "mat" gives the two bytes C3 A9, and
    // "cat" gives A9 alone. Prompts are chosen by their last word, as that alone decides the
    // reply.
    void SetUp() override {
        // The literals are split because a hex escape takes in every hex digit after it: written
        // in one piece, \x81 would swallow the d of "dog" or the c and a of "cat".
        writeChainModel(model_, {{"\xE2\x96\x81"
                                  "dog",
                                  "\xE2\x96\x81"
                                  "sat"},
                                 {"\xE2\x96\x81"
                                  "sat",
                                  "</s>"},
                                 {"\xE2\x96\x81"
                                  "mat",
                                  "<0xC3>"},
                                 {"<0xC3>", "<0xA9>"},
                                 {"<0xA9>", "</s>"},
                                 {"\xE2\x96\x81"
                                  "cat",
                                  "<0xA9>"}});
    }
    void TearDown() override {
        // Null when a test never started an engine or has already let go of it.
        if (engine_) {
            await(engine_->dispose());
        }
    }

    // Starts an engine on the given runtime and loads the chain model into it. The reference
    // points into engine_, so it is good until engine_ is reset or replaced.
    LlamaEngine& start(llama::LlamaRuntime& runtime, int sequences = 1, int context = 256,
                       int batch = 512) {
        engine_ = await(startEngine(&runtime));
        await(engine_->load({.path = model_.string(),
                             .contextTokens = context,
                             .batch = batch,
                             .sequences = sequences}));
        return *engine_;
    }

    // The order of these members matters: model_ is built from dir_, and destruction runs
    // backwards, so the engine goes before the folder.
    TempDir dir_;
    std::filesystem::path model_ = dir_.path() / "chain.gguf";
    std::shared_ptr<LlamaEngine> engine_;
};

TEST_F(EngineTest, StopsForEndOfTurnLimitAndWindow) {
    LlamaEngine& engine = start(bundleRuntime(), 1, 64);
    ASSERT_TRUE(engine.loadedModel().has_value());
    // The window may come out larger than asked, so the steps below work from the reported size
    // and not from 64.
    EXPECT_GE(engine.loadedModel()->contextTokens, 64);
    EXPECT_GT(engine.loadedModel()->modelBytes, 0);

    const Collected turn = collect(engine.generate("the dog", 20, kGreedy));
    EXPECT_EQ(turn.text, " sat");
    ASSERT_TRUE(turn.done);
    EXPECT_EQ(turn.done->reason, LlamaStopReason::endOfTurn);
    // One token for each word: no begin token is counted, although the model's metadata asks for
    // one.
    EXPECT_EQ(turn.done->promptTokens, 2);
    EXPECT_EQ(turn.done->generatedTokens, 1);  // the end token is neither shown nor counted

    // A limit of 0 still ends in a done event, with no text event before it.
    const Collected none = collect(engine.generate("the dog", 0, kGreedy));
    EXPECT_EQ(none.text, "");
    EXPECT_TRUE(none.pieces.empty());
    ASSERT_TRUE(none.done);
    EXPECT_EQ(none.done->reason, LlamaStopReason::length);
    EXPECT_EQ(none.done->generatedTokens, 0);

    // Neither word has a transition, so "the" follows, and then "the" again without end. The limit
    // is what stops it.
    const Collected limited = collect(engine.generate("hi there", 3, kGreedy));
    EXPECT_EQ(limited.text, " the the the");
    EXPECT_EQ(limited.done->reason, LlamaStopReason::length);

    // A prompt just short of the window, so that only a few tokens fill it; it is also longer than
    // the batch the library allows for a 64-token request.
    const int window = engine.loadedModel()->contextTokens;
    std::string nearlyFull;
    for (int i = 0; i < window - 10; ++i) {
        nearlyFull += "the ";
    }
    // For a window of 64 the prompt is 54 words, which leaves room for about ten tokens. The chain
    // repeats "the" and the limit is far away, so the window is the one thing left to stop the
    // reply.
    const Collected full = collect(engine.generate(nearlyFull, 10000, kGreedy));
    ASSERT_TRUE(full.done);
    EXPECT_EQ(full.done->reason, LlamaStopReason::contextFull);
    // Prompt and reply together fill the window to the last token.
    EXPECT_EQ(full.done->promptTokens + full.done->generatedTokens, window);
}

TEST_F(EngineTest, StreamsWholeCharactersAndReplacesMalformedOutput) {
    LlamaEngine& engine = start(bundleRuntime());
    // "mat" leads to C3, then A9, then the end token. C3 alone is half a character, so it has to
    // be held back until A9 completes it.
    const Collected accent = collect(engine.generate("the mat", 10, kGreedy));
    EXPECT_EQ(accent.pieces, std::vector<std::string>{"\xC3\xA9"});  // two byte tokens, one event
    ASSERT_TRUE(accent.done);
    EXPECT_EQ(accent.done->generatedTokens, 2);

    // A lead byte followed by a plain byte: the reply goes on with U+FFFD in its place.
    const Collected broken = collect(engine.generate("the cat", 10, kGreedy));
    ASSERT_TRUE(broken.done) << broken.error;
    // The chain gives A9 here, a continuation byte with no lead byte before it, and then ends. EF
    // BF BD is U+FFFD in UTF-8.
    EXPECT_NE(broken.text.find("\xEF\xBF\xBD"), std::string::npos) << broken.text;

    // Nothing of the malformed reply is carried over into the next one.
    EXPECT_EQ(collect(engine.generate("the dog", 5, kGreedy)).text, " sat");
}

TEST_F(EngineTest, ReusesCachedPrefixesWithinAndAcrossSequences) {
    // The faulty runtime is used for its record of sequence copies; no fault is set here.
    LlamaEngine& engine = start(faultyRuntime(), 4);
    const Collected first = collect(engine.generate("note idea", 3, kGreedy, 0));
    ASSERT_TRUE(first.done) << first.error;
    EXPECT_EQ(first.done->reusedTokens, 0);
    EXPECT_EQ(first.text, " the the the");

    // The earlier prompt plus the generated text plus a new tail: only the tail is evaluated.
    const std::string longer = "note idea the the the sat";
    // The reuse figures below rest on these token counts, so they are checked first.
    ASSERT_EQ(await(engine.countTokens("note idea the the the")), 5);
    ASSERT_EQ(await(engine.countTokens(longer)), 6);
    const Collected extended = collect(engine.generate(longer, 1, kGreedy, 0));
    ASSERT_TRUE(extended.done) << extended.error;
    EXPECT_EQ(extended.done->promptTokens, 6);
    // Two prompt tokens and three generated ones. The last generated token is in the cache too,
    // although the limit ended the reply right after it.
    EXPECT_EQ(extended.done->reusedTokens, 5);

    // An identical prompt still evaluates its last token.
    const Collected same = collect(engine.generate(longer, 1, kGreedy, 0));
    ASSERT_TRUE(same.done) << same.error;
    // All six tokens are cached, but the next token is sampled from the last one's logits, so that
    // one is evaluated again: 6 - 1 = 5.
    EXPECT_EQ(same.done->reusedTokens, 5);

    // Sequence 1 holds nothing: it takes sequence 0's prefix.
    faultHooks().copies.clear();
    // Sequence 0 holds "note idea the the the sat". The new prompt agrees with it for three tokens
    // and parts at "dog".
    const Collected donor = collect(engine.generate("note idea the dog", 1, kGreedy, 1));
    ASSERT_TRUE(donor.done) << donor.error;
    EXPECT_EQ(donor.done->reusedTokens, 3);
    // A pair is source, then target.
    EXPECT_EQ(faultHooks().copies, (std::vector<std::pair<int, int>>{{0, 1}}));

    // Equal prefixes: sequence 1 keeps its own cache.
    faultHooks().copies.clear();
    // Sequence 1 now holds "note idea the dog", so both sequences share three tokens with this
    // prompt. On a tie a copy would gain nothing.
    const Collected own = collect(engine.generate("note idea the mat", 1, kGreedy, 1));
    ASSERT_TRUE(own.done) << own.error;
    EXPECT_EQ(own.done->reusedTokens, 3);
    EXPECT_TRUE(faultHooks().copies.empty());
}

TEST_F(EngineTest, EvictsOtherSequencesHighestFirstThenFails) {
    LlamaEngine& engine = start(faultyRuntime(), 4);
    for (const int sequence : {0, 1, 3}) {  // sequence 2 stays empty
        collect(engine.generate("word " + std::to_string(sequence), 1, kGreedy, sequence));
    }
    // Cleared after the sequences are filled, so that the list holds just what the squeezed
    // generation removes.
    faultHooks().removed.clear();
    // The first two decodes report a full cache. Each costs one other sequence its cache, and the
    // third attempt reaches the real decode.
    faultHooks().fullDecodes = 2;
    const Collected squeezed = collect(engine.generate("the dog", 1, kGreedy, 1));
    ASSERT_TRUE(squeezed.done) << squeezed.error;
    // 3, then 0: 2 was empty and the target itself is never evicted.
    EXPECT_EQ(faultHooks().removed, (std::vector<int>{3, 0}));

    // More refusals than there are sequences left to evict, so the engine has to give up. The 1 in
    // the message is the code the hook returns.
    faultHooks().fullDecodes = 100;
    const Collected failed = collect(engine.generate("the mat", 1, kGreedy, 1));
    EXPECT_EQ(failed.error, "Bad state: llama_decode failed (1)");

    // The cache was cleared with the failure: the whole prompt is evaluated again.
    faultHooks().fullDecodes = 0;
    const Collected after = collect(engine.generate("the dog", 1, kGreedy, 1));
    ASSERT_TRUE(after.done) << after.error;
    // Had the failed call left sequence 1 as it was, at least the shared "the" would be reused.
    EXPECT_EQ(after.done->reusedTokens, 0);
}

// Reads to the end of the stream and asks for a cancel at every piece, since more pieces may
// arrive before the stop takes effect. The engine is taken by value so that the coroutine's frame
// keeps it alive while suspended.
Task<Collected> cancelAfterFirstPiece(std::shared_ptr<LlamaEngine> engine) {
    Collected out;
    auto events = engine->generate("plan", 200, kGreedy).iterator();
    while (co_await events.moveNext()) {
        if (const auto* piece = std::get_if<llama::LlamaTextEvent>(&events.current())) {
            out.text += piece->text;
            engine->cancel();
        } else {
            out.done = std::get<llama::LlamaDoneEvent>(events.current());
        }
    }
    co_return out;
}

TEST_F(EngineTest, CancelStopsPromptEvaluationAndSampling) {
    LlamaEngine& engine = start(faultyRuntime(), 1, 256, 4);
    // At 5 ms a decode, 200 tokens need at least a second, which leaves the cancel time to arrive
    // before the limit.
    faultHooks().decodeDelayMs = 5;
    const Collected sampled = await(cancelAfterFirstPiece(engine_));
    ASSERT_TRUE(sampled.done);
    EXPECT_EQ(sampled.done->reason, LlamaStopReason::cancelled);
    EXPECT_LT(sampled.done->generatedTokens, 200);

    // 40 prompt tokens in batches of 4, 30 ms each: cancelled long before the end.
    faultHooks().decodeDelayMs = 30;
    std::string prompt;
    for (int i = 0; i < 40; ++i) {
        prompt += " the";
    }
    auto stream = engine.generate(prompt, 5, kGreedy);
    // The engine is a parameter and not a capture: parameters are kept in the coroutine's frame,
    // while captures stay in the lambda object and would be lost if that went first.
    auto cancelSoon = [](std::shared_ptr<LlamaEngine> e) -> Task<void> {
        auto pause = delay(std::chrono::milliseconds(60));
        co_await std::move(pause);
        e->cancel();
    };
    // Must be spawned before collect, which does not return until the stream has ended. Ten
    // batches take about 300 ms, so a cancel after 60 ms falls early in the prompt.
    spawn(cancelSoon(engine_));
    const Collected prompted = collect(std::move(stream));
    ASSERT_TRUE(prompted.done);
    EXPECT_EQ(prompted.done->reason, LlamaStopReason::cancelled);
    // No token was sampled, yet the stream still closes with a done event and not with an error.
    EXPECT_EQ(prompted.done->generatedTokens, 0);
    EXPECT_TRUE(prompted.text.empty());
    faultHooks().decodeDelayMs = 0;

    // A cancel made before a generation starts does not reach it.
    engine.cancel();
    EXPECT_EQ(collect(engine.generate("the dog", 5, kGreedy)).text, " sat");
}

TEST_F(EngineTest, ReportsEveryErrorText) {
    // Started without start(), because the first error needs an engine with no model loaded.
    engine_ = await(startEngine(&bundleRuntime()));
    EXPECT_EQ(collect(engine_->generate("the dog", 1, kGreedy)).error,
              "Bad state: No model is loaded.");
    const auto notModel = dir_.path() / "notes.txt";
    std::ofstream(notModel) << "not a model";
    try {
        await(engine_->load({.path = notModel.string(), .contextTokens = 64}));
        // Reached only when load did not throw; without it the test would pass silently.
        ADD_FAILURE() << "loaded a text file";
    } catch (const llama::LlamaException& e) {
        EXPECT_EQ(e.message(), "Bad state: llama.cpp could not load " + notModel.string());
    }
    EXPECT_FALSE(engine_->loadedModel().has_value());
    try {
        // The model file is good this time, so the failure comes from creating the context and has
        // its own text.
        await(engine_->load({.path = model_.string(), .contextTokens = 64, .sequences = 100000}));
        ADD_FAILURE() << "created a context with 100000 sequences";
    } catch (const llama::LlamaException& e) {
        EXPECT_EQ(e.message(), "Bad state: llama.cpp could not create a 64-token context");
    }

    // The same engine must still load after two failed attempts.
    await(engine_->load({.path = model_.string(), .contextTokens = 64, .sequences = 2}));
    const int window = engine_->loadedModel()->contextTokens;
    std::string longPrompt;
    for (int i = 0; i < window; ++i) {
        longPrompt += "the ";
    }
    // The message quotes the exact number, and the trailing space may add a token, so the engine's
    // own count is used.
    const int longTokens = await(engine_->countTokens(longPrompt));
    ASSERT_GE(longTokens, window);
    // A braced list is evaluated from left to right, so each generation has finished before the
    // next begins. With two sequences the valid numbers are 0 and 1, and the cases lie just
    // outside on either side.
    const std::vector<std::pair<Collected, std::string>> cases = {
        {collect(engine_->generate("", 1, kGreedy)), "Bad state: The prompt was empty."},
        {collect(engine_->generate("the dog", 1, kGreedy, 2)),
         "Bad state: Sequence 2 is out of range; the context holds 2."},
        {collect(engine_->generate("the dog", 1, kGreedy, -1)),
         "Bad state: Sequence -1 is out of range; the context holds 2."},
        {collect(engine_->generate(longPrompt, 1, kGreedy)),
         "Bad state: The prompt is " + std::to_string(longTokens) + " tokens; the window holds " +
             std::to_string(window) + "."},
    };
    for (const auto& [collected, expected] : cases) {
        EXPECT_EQ(collected.error, expected);
        // An error takes the place of the done event.
        EXPECT_FALSE(collected.done);
    }

    await(engine_->dispose());
    await(engine_->dispose());  // a second dispose does nothing
    // After dispose, generate still returns a stream and reports through it, while load throws.
    EXPECT_EQ(collect(engine_->generate("the dog", 1, kGreedy)).error, "The engine is disposed.");
    EXPECT_THROW(await(engine_->load({.path = model_.string()})), llama::LlamaException);
    // Must be harmless on a disposed engine.
    engine_->cancel();
    // TearDown then finds null and does not dispose again.
    engine_.reset();
}

TEST_F(EngineTest, CancellingTheSubscriptionFreesTheQueue) {
    LlamaEngine& engine = start(faultyRuntime());
    // Slows the decodes so that the long reply is still running when its reader leaves.
    faultHooks().decodeDelayMs = 5;
    auto abandon = [](std::shared_ptr<LlamaEngine> e) -> Task<void> {
        auto events = e->generate("plan", 10000, kGreedy).iterator();
        // Returning destroys the iterator and with it the subscription. Nothing here calls
        // cancel().
        co_await events.moveNext();  // one piece, then the reader walks away
    };
    await(abandon(engine_));
    faultHooks().decodeDelayMs = 0;
    // Generations on an engine queue up, so this one gets its turn once the abandoned one has
    // ended.
    const Collected next = collect(engine.generate("the dog", 5, kGreedy));
    EXPECT_EQ(next.text, " sat");
}

}  // namespace
}  // namespace kestrova::testing
