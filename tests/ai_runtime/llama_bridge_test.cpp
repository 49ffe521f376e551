/*
 * Drives the llama.cpp bridge against the real library, with a tiny model file written for each
 * test and a manual clock for the idle unload. A request goes from the bridge to a host that
 * starts the engine, loads the file and keeps it for later turns, so the tests look at the host as
 * well as at the events of the reply. The middle tests damage the file at different moments and
 * check which error text and which callback follow. The last one needs no engine: it checks
 * sampling temperatures and the wording of the notes shown with a reply.
 */
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <fstream>
#include <map>

#include "ai_harness/kit/loop_events.h"
#include "core/async/run_until_complete.h"
#include "features/ai/runtime/llama/llama_cpp_ai_bridge.h"
#include "features/ai/runtime/llama/llama_cpp_tool_loop_driver.h"
#include "features/ai/runtime/services/runtime_notes.h"
#include "gguf_gen/gguf_writer.h"
#include "manual_clock.h"
#include "support/gguf_shaped_bytes.h"
#include "support/temp_dir.h"

namespace kestrova::ai {
namespace {

using testing::collectRun;
using testing::ManualClock;

// One runtime for the whole program, made on first use from the bundle's library folder, so the
// tests do not open llama.cpp again each time.
llama::LlamaRuntime& runtime() {
    static llama::LlamaRuntime shared(std::filesystem::path(KESTROVA_BUNDLE_DIR) / "lib");
    return shared;
}

struct LlamaBridgeTest : ::testing::Test {
    // Skipping leaves `host` and `bridge` null. GoogleTest then leaves out the test body but still
    // calls TearDown, which is why that one checks the pointer.
    void SetUp() override {
        if (!runtime().available()) {
            GTEST_SKIP() << "llama.cpp is not in this build";
        }
        gguf::writeTinyLlamaModel(model);
        host = std::make_shared<LlamaRuntimeHost>(
            [] { return llama::LlamaEngine::start(runtime()); }, clock);
        LlamaCppBridgeDeps deps;
        deps.host = host;
        deps.contextTokensFor = [](const LocalChatModel&) { return 1024; };
        deps.modelPathFor = [this](const LocalChatModel&) { return model; };
        deps.runner = std::make_shared<AiToolLoopRunner>(clock);
        bridge = std::make_shared<LlamaCppAiBridge>(deps);
    }
    void TearDown() override {
        // Unloads and waits for it before the members go, so the engine is finished with the model
        // file before its folder is removed.
        if (host) {
            runUntilComplete(host->unload());
        }
    }

    LocalAiGenerateRequest request(std::string prompt) const {
        LocalAiGenerateRequest r;
        r.modelId = "minicpm5-1b";
        r.prompt = std::move(prompt);
        // Small enough that the tiny model runs into the limit, which makes the end of the reply
        // predictable.
        r.maxOutputTokens = 4;
        return r;
    }

    // Comes before `model`, whose path is built from it.
    kestrova::testing::TempDir dir;
    std::filesystem::path model = dir.path() / "tiny.gguf";
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<LlamaRuntimeHost> host;
    std::shared_ptr<LlamaCppAiBridge> bridge;
};

// Finds the first activity with this id and returns its details. The marker for a missing note
// contains none of the searched texts, so a check that expects a text fails and prints it.
std::string noteDetails(const testing::CollectedRun& run, const std::string& id) {
    for (const auto& event : run.events) {
        if (const auto* a = std::get_if<LocalAiToolActivityEvent>(&event);
            a && a->activity.id == id) {
            return a->activity.details;
        }
    }
    return "<none>";
}

// Covers two turns on one loaded model and then the idle unload. The second turn comes at 299 s
// and does not load again; after 301 more seconds without a turn the engine is gone.
TEST_F(LlamaBridgeTest, TurnsKeepTheModelLoadedUntilIdle) {
    // No history, no memory, no reasoning: the route, then the length.
    std::vector<std::string> answers;
    // Collects the answer to each question the model is asked before it replies, so the test can
    // count them and see that none is left open.
    auto decisions = std::make_shared<AiTurnDecisions>(
        false, false, false, "hi there", std::vector<AiPromptSkill>{},
        [&answers](AiDecision, const std::string& answer) { answers.push_back(answer); });
    auto first = request("hi there");
    first.decisions = decisions;
    const auto one = collectRun(bridge->generate(first));
    ASSERT_FALSE(one.error) << one.errorText();
    EXPECT_NE(noteDetails(one, "context_window").find("; loaded in "), std::string::npos);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(decisions->nextQuestion().has_value());
    // Each answer is a greedy run of its own, then the reply.
    EXPECT_NE(noteDetails(one, "llama_prompt_read").find("3 calls"), std::string::npos)
        << noteDetails(one, "llama_prompt_read");
    EXPECT_EQ(one.lines({"thinking"}).front(), std::string("thinking:") + kSettleThinking);
    // Four tokens of " the" fill the output limit: the reply may be cut.
    EXPECT_EQ(one.lines({"complete"}), std::vector<std::string>{"complete:cut"});
    EXPECT_FALSE(one.lines({"text"}).empty());

    EXPECT_TRUE(host->idleTimerRunning());
    clock->advance(std::chrono::seconds(299));
    const auto two = collectRun(bridge->generate(request("hi again")));
    ASSERT_FALSE(two.error) << two.errorText();
    // The note mentions a load time just for a turn that loaded the model, so its absence here
    // means the engine was reused.
    EXPECT_EQ(noteDetails(two, "context_window").find("loaded in"), std::string::npos);

    clock->advance(std::chrono::seconds(301));
    runUntilComplete([]() -> Task<void> { co_return; }());
    // Advancing the clock merely starts the unload, which finishes on the main loop. The loop gets
    // up to 100 rounds, so a host that never lets go fails the check instead of hanging.
    for (int i = 0; i < 100 && host->hasEngine(); ++i) {
        runUntilComplete([]() -> Task<void> { co_return; }());
    }
    EXPECT_FALSE(host->hasEngine());
}

TEST_F(LlamaBridgeTest, RefusesBeforeLoading) {
    // The local variable hides the method of the same name, hence the `this->`.
    auto request = this->request("   ");
    EXPECT_EQ(collectRun(bridge->generate(request)).errorText(), "The prompt was empty.");
    request.modelId = "gemma-4-e2b";
    request.prompt = "hi";
    // This model is known but runs on the other runtime, so the bridge has no template to write
    // its prompt with.
    EXPECT_EQ(collectRun(bridge->generate(request)).errorText(), "Gemma 4 E2B has no chat format.");
    EXPECT_FALSE(host->hasEngine());
}

// A file that turned bad after its state was checked is refused before llama.cpp reads it, with
// the text of a model that failed its check, and its state is asked to look again.
TEST_F(LlamaBridgeTest, ADamagedFileIsRefusedBeforeItLoads) {
    std::vector<std::string> damaged;
    LlamaCppBridgeDeps deps;
    deps.host = host;
    deps.contextTokensFor = [](const LocalChatModel&) { return 1024; };
    deps.modelPathFor = [this](const LocalChatModel&) { return model; };
    deps.modelFileDamaged = [&damaged](const std::string& id) { damaged.push_back(id); };
    deps.runner = std::make_shared<AiToolLoopRunner>(clock);
    auto checked = std::make_shared<LlamaCppAiBridge>(deps);
    {
        // Opened for reading and writing without truncation, so just the first four bytes change
        // and the rest of the file stays. They become the mark of a Linux executable instead of
        // that of a model. The inner block closes the file, and so writes it out, before the
        // request.
        std::fstream file(model, std::ios::in | std::ios::out | std::ios::binary);
        file.write("\177ELF", 4);
    }
    EXPECT_EQ(collectRun(checked->generate(request("hi there"))).errorText(),
              "Orvel failed its integrity check, and no verified smaller on-device option is "
              "available.");
    EXPECT_EQ(damaged, std::vector<std::string>{"minicpm5-1b"});

    // Mended, it loads; once loaded, the next reply does not look at the file again.
    gguf::writeTinyLlamaModel(model);
    ASSERT_FALSE(collectRun(checked->generate(request("hi there"))).error);
    {
        std::fstream file(model, std::ios::in | std::ios::out | std::ios::binary);
        file.write("\177ELF", 4);
    }
    EXPECT_FALSE(collectRun(checked->generate(request("hi again"))).error);
    EXPECT_EQ(damaged.size(), 1u);
}

// A coroutine of its own, so the value is copied into its frame and the task does not depend on
// the lambda that returns it.
Task<bool> answer(bool value) {
    co_return value;
}

// A file that starts as a model does but that llama.cpp will not load (the rest of it damaged)
// is a damaged file once the refusal is recorded as such: the reply says what a failed check
// says. A refusal that is not the file's keeps llama.cpp's own words.
TEST_F(LlamaBridgeTest, AFileLlamaCppRefusesIsDamaged) {
    std::vector<std::string> refused;
    bool damaged = true;
    LlamaCppBridgeDeps deps;
    deps.host = host;
    deps.contextTokensFor = [](const LocalChatModel&) { return 1024; };
    deps.modelPathFor = [this](const LocalChatModel&) { return model; };
    // Reads `damaged` at each call, so the test can change the verdict between two requests on the
    // same bridge.
    deps.modelLoadRefused = [&](const std::string& id) {
        refused.push_back(id);
        return answer(damaged);
    };
    deps.runner = std::make_shared<AiToolLoopRunner>(clock);
    auto checked = std::make_shared<LlamaCppAiBridge>(deps);
    // The temporary stream is closed at the end of the statement, so the whole 1 MiB file is on
    // disk before the bridge opens it.
    std::ofstream(model, std::ios::binary | std::ios::trunc)
        << kestrova::testing::ggufShapedBytes(1 << 20, [](std::size_t) { return '\0'; });
    EXPECT_EQ(collectRun(checked->generate(request("hi there"))).errorText(),
              "Orvel failed its integrity check, and no verified smaller on-device option is "
              "available.");
    EXPECT_EQ(refused, std::vector<std::string>{"minicpm5-1b"});

    damaged = false;
    const auto kept = collectRun(checked->generate(request("hi there"))).errorText();
    EXPECT_NE(kept.find("llama.cpp could not load " + model.string()), std::string::npos) << kept;
    // The second refusal was reported as well: the bridge asks again each time and does not
    // remember the earlier verdict.
    EXPECT_EQ(refused.size(), 2u);

    // The failure is not kept: the file mended, the next reply loads it.
    gguf::writeTinyLlamaModel(model);
    EXPECT_FALSE(collectRun(checked->generate(request("hi there"))).error);
    EXPECT_EQ(refused.size(), 2u);
}

TEST(LlamaRuntimeText, TemperatureAndNotes) {
    const auto small = chatModelForId("minicpm5-1b");
    // The requested value gives way to the model's own only when it is not low: 0.7 becomes 0.9
    // with the last argument true, and 1.0 for the other model, while 0.3 stays 0.3.
    EXPECT_EQ(llamaTemperatureFor(small, 0.7, false), 0.7);
    EXPECT_EQ(llamaTemperatureFor(small, 0.7, true), 0.9);
    EXPECT_EQ(llamaTemperatureFor(chatModelForId("k2-horizon-7b"), 0.7, false), 1.0);
    EXPECT_EQ(llamaTemperatureFor(small, 0.3, true), 0.3);

    // A word counts as whole once something follows it. Without the newline the next token could
    // still lengthen it, and blanks alone hold no word.
    EXPECT_TRUE(holdsWholeWord(" chat\n"));
    EXPECT_FALSE(holdsWholeWord(" chat"));
    EXPECT_FALSE(holdsWholeWord("  "));

    const auto read = llamaPromptReadActivity({1234});
    EXPECT_EQ(read.message, "Read 1,234 new prompt tokens");
    EXPECT_TRUE(read.details.ends_with("One call: 1,234 tokens."));

    LlamaWindowNoteInput note;
    // The weights are shown in units of 2^30 bytes: 1153529216 / 1073741824 is about 1.074,
    // printed as 1.07 GB.
    note.loaded = {65536, 1153529216, 0};
    note.displayName = "Orvel";
    note.promptEstimate = 1500;
    note.temperature = 0.9;
    note.reasoning = true;
    note.historyMessages = 2;
    note.tools = 3;
    const auto window = llamaWindowActivity(note);
    EXPECT_EQ(window.message, "Orvel · 65,536-token window (llama.cpp)");
    EXPECT_EQ(window.details,
              "1.07 GB of weights, f16 cache, MiniCPM5 template.\n"
              "Prompt: ~1,500 tokens, 3 tools, 2 earlier messages.\n"
              "Reasoning on.\n"
              "Sampling: temperature 0.9 (the model card's), top_p 0.95, min_p 0.");

    LiteRtWindowNoteInput lite;
    lite.displayName = "Gemma";
    lite.turnWindow = 16384;
    lite.loadedWindow = 32768;
    lite.hasBudget = true;
    lite.budgetWindow = 65536;
    // The threshold is taken from the budget's window, not from the loaded one or this turn's:
    // 0.375 × 65536 = 24576. The share of 37.5% is shown rounded up to 38%.
    lite.compactionFraction = 0.375;
    const auto liteNote = liteRtWindowActivity(lite);
    EXPECT_TRUE(liteNote.details.starts_with(
        "Loaded with a 32,768-token window; this turn may use 16,384.\n"));
    EXPECT_NE(liteNote.details.find("Compacts older tool results at 24,576 tokens (38% of the "
                                    "window)."),
              std::string::npos);
    // Without a budget the compaction line makes way for the sentence about tools.
    lite.hasBudget = false;
    EXPECT_TRUE(liteRtWindowActivity(lite).details.ends_with("No tools on this turn."));
}

}  // namespace
}  // namespace kestrova::ai
