// The search-model service's rules on a hand-driven runtime: heads, the serial queue, the
// background and memory-pressure unloads, the count check.
#include <gtest/gtest.h>

#include "core/async/completer.h"
#include "embeddings/embedding_test_support.h"
#include "features/ai/embeddings/services/llama_embedding_service.h"

namespace kestrova::testing {
namespace {

using embeddings::EmbeddingTokens;
using embeddings::LlamaEmbeddingService;
using retrieval::AiEmbeddingTask;

// Records calls; an embed waits for `release` when one is set.
struct FakeRuntime final : embeddings::EmbeddingModelRuntime {
    // Loads, embeds and unloads in the order they happen; tokenizing is left out and shows only in
    // prompts.
    std::vector<std::string> calls;
    std::vector<std::string> prompts;
    std::optional<Completer<void>> release;
    // How many vectors embed holds back, to provoke the count check. It must not exceed the batch
    // size, or the unsigned subtraction wraps round.
    int dropVectors = 0;

    Task<std::string> load(std::string path) override {
        calls.push_back("load " + path);
        co_return "gpu";
    }
    Task<std::vector<EmbeddingTokens>> tokenize(std::vector<std::string> texts) override {
        std::vector<EmbeddingTokens> out;
        for (auto& t : texts) {
            prompts.push_back(t);
            // The same two tokens for any text: these tests look at the prompt strings, not at
            // token values.
            out.push_back({{1, 2}, 2, false, std::nullopt});
        }
        co_return out;
    }
    Task<std::vector<std::vector<float>>> embed(
        std::vector<std::vector<std::int32_t>> tokens) override {
        // Recorded before the wait, so a batch held by release is already visible in the log.
        calls.push_back("embed " + std::to_string(tokens.size()));
        if (release) {
            co_await release->future();
        }
        co_return std::vector<std::vector<float>>(tokens.size() - dropVectors, {1.0f});
    }
    Task<void> unload() override {
        calls.push_back("unload");
        co_return;
    }
};

struct Fixture {
    // Not owned: the service takes the runtime, and this pointer is good only while the service
    // lives.
    FakeRuntime* runtime = nullptr;
    std::shared_ptr<LlamaEmbeddingService> service;
    std::vector<bool> loadedChanges;
    int resolves = 0;
    // Read again on each resolve, so a test can uninstall or move the model by changing it.
    std::optional<std::string> path = "/models/search.gguf";

    Fixture() {
        auto fake = std::make_unique<FakeRuntime>();
        runtime = fake.get();
        // The callbacks hold this fixture's address, so it has to stay where it is for as long as
        // the service may call them.
        service = std::make_shared<LlamaEmbeddingService>(
            std::move(fake), LlamaEmbeddingService::Options{
                                 "Tiny Embed",
                                 [this]() -> Task<std::optional<std::string>> {
                                     ++resolves;
                                     co_return path;
                                 },
                                 [this](bool loaded) { loadedChanges.push_back(loaded); }});
    }
};

// Gives queued work a bounded number of turns without blocking, for checks that something did not
// happen and so offers nothing to await.
void settle() {
    for (int i = 0; i < 20; ++i) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

TEST(LlamaEmbeddingServiceTest, HeadsAndTheEmptyList) {
    Fixture f;
    EXPECT_TRUE(await(f.service->embedTexts({}, AiEmbeddingTask::retrievalDocument)).empty());
    EXPECT_EQ(f.resolves, 0);  // readiness was not asked
    (void)await(
        f.service->embedTexts({"title: A | text: b", "plain"}, AiEmbeddingTask::retrievalDocument));
    (void)await(f.service->embedQuery("task: search result | query: x",
                                      AiEmbeddingTask::retrievalDocument));
    // A document that already has its head is left alone, and "plain" gets one with the title
    // "none". A query is wrapped even when it looks wrapped already, and gets the query head
    // although the document task was passed.
    EXPECT_EQ(f.runtime->prompts,
              (std::vector<std::string>{"title: A | text: b", "title: none | text: plain",
                                        "task: search result | query: task: search result | "
                                        "query: x"}));
    EXPECT_TRUE(f.service->isModelLoaded());
    EXPECT_EQ(f.service->device(), "gpu");
    // Two calls, one load: the change is reported when the state flips, not per request.
    EXPECT_EQ(f.loadedChanges, std::vector<bool>{true});
}

TEST(LlamaEmbeddingServiceTest, NotInstalledAndCountMismatchNameTheModel) {
    Fixture f;
    f.path.reset();
    try {
        (void)await(f.service->embedQuery("x", AiEmbeddingTask::retrievalQuery));
        // FAIL() records the failure and returns; it does not throw, so the handler below cannot
        // swallow it.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Tiny Embed is not installed or not supported here.");
    }
    f.path = "/m.gguf";
    f.runtime->dropVectors = 1;
    try {
        (void)await(f.service->embedTexts({"a", "b"}, AiEmbeddingTask::retrievalDocument));
        FAIL();
    } catch (const std::exception& e) {
        // Two texts minus the one dropped vector leave 1, and the service refuses the batch
        // instead of pairing vectors with the wrong texts.
        EXPECT_STREQ(e.what(), "Tiny Embed returned 1 vectors for 2 texts.");
    }
}

TEST(LlamaEmbeddingServiceTest, BackgroundUnloadWaitsForTheRunningBatch) {
    Fixture f;
    // Loads the model first, so that later only the batch itself is in flight.
    ASSERT_TRUE(await(f.service->isReady()));
    f.runtime->release.emplace();
    bool done = false;
    spawn([](std::shared_ptr<LlamaEmbeddingService> s, bool* flag) -> Task<void> {
        std::vector<std::string> texts{"a"};
        (void)co_await s->embedTexts(std::move(texts), AiEmbeddingTask::retrievalDocument);
        *flag = true;
    }(f.service, &done));
    // Lets the batch reach the held embed before the background switch; otherwise the unload could
    // be queued ahead of it.
    settle();
    f.service->setBackground(true);
    settle();
    EXPECT_EQ(f.runtime->calls.back(), "embed 1");  // no unload while the batch runs
    f.runtime->release->complete();
    settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(f.runtime->calls.back(), "unload");
    EXPECT_FALSE(f.service->isModelLoaded());
    EXPECT_EQ(f.loadedChanges, (std::vector<bool>{true, false}));
}

TEST(LlamaEmbeddingServiceTest, ComingBackBeforeTheUnloadRunsSkipsIt) {
    Fixture f;
    ASSERT_TRUE(await(f.service->isReady()));
    f.service->setBackground(true);  // queued; its turn comes on a later loop iteration
    f.service->setBackground(false);
    settle();
    EXPECT_TRUE(f.service->isModelLoaded());
    // The whole log is compared, which rules out both an unload and a hidden second load.
    EXPECT_EQ(f.runtime->calls, std::vector<std::string>{"load /models/search.gguf"});
}

TEST(LlamaEmbeddingServiceTest, MemoryPressureUnloadsOnlyALoadedIdleModel) {
    Fixture f;
    // Nothing is loaded yet, so this must not even queue an unload.
    f.service->releaseUnderMemoryPressure();
    settle();
    EXPECT_TRUE(f.runtime->calls.empty());
    ASSERT_TRUE(await(f.service->isReady()));
    f.service->releaseUnderMemoryPressure();
    settle();
    EXPECT_EQ(f.runtime->calls.back(), "unload");
    EXPECT_FALSE(f.service->isModelLoaded());
    // The next embedding loads again.
    (void)await(f.service->embedTexts({"a"}, AiEmbeddingTask::retrievalDocument));
    // Index 2 follows the first load (0) and the unload (1).
    EXPECT_EQ(f.runtime->calls[2], "load /models/search.gguf");
    // An unload that slips in between the readiness test and the batch: the batch reloads.
    f.service->releaseUnderMemoryPressure();
    (void)await(f.service->embedTexts({"b"}, AiEmbeddingTask::retrievalDocument));
    EXPECT_EQ(
        f.runtime->calls,
        (std::vector<std::string>{"load /models/search.gguf", "unload", "load /models/search.gguf",
                                  "embed 1", "unload", "load /models/search.gguf", "embed 1"}));
}

}  // namespace
}  // namespace kestrova::testing
