// The LiteRT-LM chat service over a scripted runtime: a tool-using turn through the real tool
// loop, model reuse and reloads, the image and window rules, memory failures recorded in the load
// history, the CPU retry of a transport failure (only while nothing was shown), and the idle
// unload.
#include <gtest/gtest.h>

#include <deque>

#include "ai_harness/kit/loop_events.h"
#include "ai_harness/kit/loop_fixture.h"
#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/async/stream_controller.h"
#include "features/ai/runtime/litert/gemma_local_ai_service.h"
#include "support/temp_dir.h"
#include "manual_clock.h"

namespace kestrova::ai {
namespace {

using testing::collectRun;
using testing::ManualClock;

// One scripted reply: its pieces, then an error when `failure` is set.
struct Reply {
    std::vector<LiteRtPiece> pieces;
    std::optional<std::string> failure{};
};

// State shared by the test and the fakes below: each fake holds the same pointer, so the test can
// queue replies at any moment and still read what was loaded and said after a model has been
// dropped.
struct Script {
    std::deque<Reply> replies;
    // When set, loads wait for it.
    std::optional<Completer<>> loadGate;
    std::vector<LiteRtLoadOptions> loads;
    std::vector<LiteRtMessage> messages;
    int closedModels = 0;
};

// Chat that takes its answers from the shared script instead of a model. Chats opened later go on
// with the same queue, so a reload or a retry gets the next scripted reply, not the first one
// again.
class FakeChat final : public LiteRtChat {
  public:
    explicit FakeChat(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    Task<void> add(LiteRtMessage message) override {
        script_->messages.push_back(std::move(message));
        co_return;
    }
    // Puts the whole reply into the controller before handing out the stream, so nobody listens
    // yet while the pieces are added, and the test relies on the controller keeping them until
    // someone does.
    Stream<LiteRtPiece> reply() override {
        StreamController<LiteRtPiece> out;
        // An unexpected extra request gets visible text instead of reading the front of an empty
        // queue, so it shows up in the compared output.
        Reply next = script_->replies.empty() ? Reply{{LiteRtTextPiece{"(no script)"}}}
                                              : script_->replies.front();
        if (!script_->replies.empty()) {
            script_->replies.pop_front();
        }
        for (auto& piece : next.pieces) {
            out.add(std::move(piece));
        }
        // The error follows the pieces, which lets one script fail before any output (no pieces)
        // or in the middle of an answer (some pieces).
        if (next.failure) {
            out.addError(std::make_exception_ptr(std::runtime_error(*next.failure)));
        }
        out.close();
        return out.stream();
    }
    LiteRtRuntimeStats stats() override { return {}; }
    Task<void> stopGenerating() override { co_return; }
    Task<void> close() override { co_return; }

  private:
    std::shared_ptr<Script> script_;
};

class FakeModel final : public LiteRtModel {
  public:
    explicit FakeModel(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    Task<std::shared_ptr<LiteRtChat>> openChat(LiteRtChatOptions) override {
        co_return std::make_shared<FakeChat>(script_);
    }
    Task<void> close() override {
        ++script_->closedModels;
        co_return;
    }

  private:
    std::shared_ptr<Script> script_;
};

class FakeRuntime final : public LiteRtRuntime {
  public:
    explicit FakeRuntime(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    Task<void> activate(LocalChatModel) override { co_return; }
    // Notes the options before waiting at the gate, so a test can see that a load has begun while
    // it is still held open.
    Task<std::shared_ptr<LiteRtModel>> loadActiveModel(LiteRtLoadOptions options) override {
        script_->loads.push_back(options);
        if (script_->loadGate) {
            co_await script_->loadGate->future();
        }
        co_return std::make_shared<FakeModel>(script_);
    }

  private:
    std::shared_ptr<Script> script_;
};

// Builds the service on the fake runtime. The service and the tool loop get the same manual clock,
// so a single advance moves both, and the idle unload can be tested without waiting.
struct GemmaServiceTest : ::testing::Test {
    void SetUp() override {
        GemmaServicePorts ports;
        ports.runtime = std::make_shared<FakeRuntime>(script);
        ports.loadHistory = history;
        ports.clock = clock;
        ports.runner = std::make_shared<AiToolLoopRunner>(clock);
        // Reads `plan` when it is called, not when it is set up, so a test can change the sizing
        // after SetUp. An empty plan leaves the service to its own window, as the first test
        // shows.
        ports.windowPlanner =
            [this](LocalChatModel) -> Task<std::optional<LocalModelContextSizing>> {
            co_return plan;
        };
        service = std::make_shared<GemmaLocalAiService>(ports);
    }
    LocalAiGenerateRequest request(std::string prompt = "Find cats") const {
        LocalAiGenerateRequest r;
        r.modelId = "gemma-4-e2b";
        r.prompt = std::move(prompt);
        r.maxOutputTokens = 512;
        return r;
    }

    // Declared before `history`, whose initialiser takes its path: members are initialised in the
    // order they are declared and destroyed in the reverse order.
    kestrova::testing::TempDir dir;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // The 1 is widened to 64 bits before the shift, since shifting a plain 32-bit int by 50 would
    // be undefined.
    std::shared_ptr<LocalModelLoadHistory> history = std::make_shared<LocalModelLoadHistory>(
        std::make_shared<PreferencesStore>(dir.path()), [] { return std::int64_t{1} << 50; });
    std::optional<LocalModelContextSizing> plan;
    std::shared_ptr<GemmaLocalAiService> service;
};

// Follows one service through four states: a first load, reuse, a reload forced by an image, and
// the idle unload. The steps build on each other, since the load count is carried from one to the
// next.
TEST_F(GemmaServiceTest, AToolUsingTurnRunsThroughTheLoopAndKeepsTheModel) {
    const auto model = chatModelForId("gemma-4-e2b");
    // One turn takes two replies: the first asks for a tool, and the loop runs it and asks the
    // model again, which gets the text.
    script->replies = {
        {{LiteRtCallsPiece{{{"lookup", {{"query", "cats"}}, std::nullopt}}}}},
        {{LiteRtTextPiece{"Found "}, LiteRtTextPiece{"cats."}}},
    };
    auto first = request();
    first.functionSet = testing::loopTestSet(AiFunctionBudget{});
    const auto run = collectRun(service->generate(first));
    ASSERT_FALSE(run.error) << run.errorText();
    EXPECT_EQ(run.lines({"text"}), (std::vector<std::string>{"text:Found ", "text:cats."}));
    ASSERT_EQ(script->loads.size(), 1u);
    // The window is capped from both sides: 32768, or the model's own limit if that is smaller.
    EXPECT_EQ(script->loads[0].maxTokens, std::min(32768, model.maxContextTokens));
    EXPECT_EQ(script->loads[0].backend, LiteRtBackend::gpu);
    // The tool's result has to go back into the chat under the tool role and with the tool's name;
    // without it the second reply would not rest on the lookup.
    const auto toolAnswer =
        std::find_if(script->messages.begin(), script->messages.end(),
                     [](const LiteRtMessage& m) { return m.role == LiteRtMessage::Role::tool; });
    ASSERT_NE(toolAnswer, script->messages.end());
    EXPECT_EQ(toolAnswer->toolName, "lookup");
    EXPECT_TRUE(service->idleTimerRunning());

    // The same model again: no reload. An image switches vision on: a reload.
    script->replies = {{{LiteRtTextPiece{"Again."}}}};
    EXPECT_FALSE(collectRun(service->generate(request("again"))).error);
    EXPECT_EQ(script->loads.size(), 1u);
    auto withImage = request("look");
    withImage.images = {{"a", {1, 2}, std::nullopt}};
    script->replies = {{{LiteRtTextPiece{"A cat."}}}};
    EXPECT_FALSE(collectRun(service->generate(withImage)).error);
    ASSERT_EQ(script->loads.size(), 2u);
    EXPECT_TRUE(script->loads[1].vision);
    // The same limit of four images that the refusal test below runs into with five.
    EXPECT_EQ(script->loads[1].maxImages, 4);

    // The clock has not moved during the turns, so the idle time counts from zero: at 599 s the
    // model is still held, and the next second reaches 600 s and drops it.
    clock->advance(std::chrono::seconds(599));
    EXPECT_TRUE(service->hasLoadedModel());
    clock->advance(std::chrono::seconds(1));
    EXPECT_FALSE(service->hasLoadedModel());
}

// Both refusals must come before the runtime is touched, because a load is the costly step; the
// empty load list at the end covers the two requests together.
TEST_F(GemmaServiceTest, RefusalsComeBeforeAnyLoad) {
    auto five = request();
    five.images.assign(5, LocalAiImageInput{"a", {1}, std::nullopt});
    EXPECT_EQ(collectRun(service->generate(five)).errorText(),
              "On-device AI accepts at most 4 images per request.");
    // A sizing that says the model does not fit. Its reason has to reach the user inside the error
    // text.
    plan = LocalModelContextSizing{32768, false, "Needs more memory than this device has."};
    const auto refused = collectRun(service->generate(request()));
    EXPECT_NE(refused.errorText().find("Needs more memory"), std::string::npos)
        << refused.errorText();
    EXPECT_TRUE(script->loads.empty());
}

// The reply fails with a memory error before any text. Unlike a transport failure it is not tried
// again: the model is released and the window it was loaded with is stored as failed for this
// model and build.
TEST_F(GemmaServiceTest, AMemoryFailureRecordsTheWindowAndReleasesTheModel) {
    const auto model = chatModelForId("gemma-4-e2b");
    script->replies = {{{}, std::string("RESOURCE_EXHAUSTED: out of device memory")}};
    const auto run = collectRun(service->generate(request()));
    EXPECT_NE(run.errorText().find("RESOURCE_EXHAUSTED"), std::string::npos);
    EXPECT_EQ(script->loads.size(), 1u);  // no retry
    EXPECT_FALSE(service->hasLoadedModel());
    EXPECT_EQ(history->failedWindowsFor(model.id, modelBuildKey(model)),
              std::set<int>{script->loads[0].maxTokens});
}

// A memory failure in a load during which the app was paused says little about the window, so the
// listener still gets the error but the history must stay empty. The previous test is the same
// failure without the pause.
TEST_F(GemmaServiceTest, PausingDuringALoadForgetsTheAttempt) {
    const auto model = chatModelForId("gemma-4-e2b");
    // Must be set before the request starts, or the load would run through before the pause could
    // fall inside it.
    script->loadGate.emplace();
    script->replies = {{{}, std::string("RESOURCE_EXHAUSTED: out of device memory")}};
    std::optional<std::string> error;
    bool done = false;
    // Listens by hand, since the test has to act while the request is still running. Both endings
    // set `done`, so the wait below stops on an error too.
    StreamSubscription subscription =
        service->generate(request()).listen([](LocalAiStreamEvent) {},
                                            [&](std::exception_ptr failure) {
                                                try {
                                                    std::rethrow_exception(failure);
                                                } catch (const std::exception& e) {
                                                    error = e.what();
                                                }
                                                done = true;
                                            },
                                            [&] { done = true; });
    // Gives the main loop one round: the task is finished only once it has been resumed on the
    // main thread, so work queued earlier gets its chance. The inner lambda captures nothing, so
    // its coroutine does not depend on the closure.
    const auto turn = [] { runUntilComplete([]() -> Task<void> { co_await onMain(); }()); };
    // Waits for the load to begin, at most 100 rounds, so a request that never loads fails the
    // assertion below instead of hanging.
    for (int i = 0; i < 100 && script->loads.empty(); ++i) {
        turn();
    }
    ASSERT_EQ(script->loads.size(), 1u);
    // The order matters: the pause comes after the load was noted and before the gate opens, which
    // puts it in the middle of the load.
    service->handleAppPaused();
    script->loadGate->complete();
    for (int i = 0; i < 100 && !done; ++i) {
        turn();
    }
    ASSERT_TRUE(done);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("RESOURCE_EXHAUSTED"), std::string::npos);
    EXPECT_TRUE(history->failedWindowsFor(model.id, modelBuildKey(model)).empty());
}

// Two halves with the same kind of failure: with no text out yet the turn is repeated on the CPU,
// and with some text out it is not, because the user would read the beginning twice.
TEST_F(GemmaServiceTest, ATransportFailureRetriesOnCpuOnlyBeforeAnythingWasShown) {
    script->replies = {{{}, std::string("Connection error: stream reset")},
                       {{LiteRtTextPiece{"Hello from the CPU."}}}};
    auto run = collectRun(service->generate(request()));
    ASSERT_FALSE(run.error) << run.errorText();
    ASSERT_EQ(script->loads.size(), 2u);
    EXPECT_EQ(script->loads[1].backend, LiteRtBackend::cpu);
    EXPECT_EQ(run.lines({"text"}), std::vector<std::string>{"text:Hello from the CPU."});

    // Text already shown: the error is passed on and nothing is said twice.
    GemmaServiceTest::SetUp();
    script->replies = {{{LiteRtTextPiece{"Half an answer"}}, std::string("grpc error: reset")},
                       {{LiteRtTextPiece{"Half an answer, again."}}}};
    run = collectRun(service->generate(request()));
    EXPECT_NE(run.errorText().find("grpc error"), std::string::npos);
    EXPECT_EQ(script->loads.size(), 3u);  // 2 from before, 1 here
    EXPECT_EQ(run.lines({"text"}), std::vector<std::string>{"text:Half an answer"});
}

}  // namespace
}  // namespace kestrova::ai
