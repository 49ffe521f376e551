// AI formatting against a scripted model: sections and embeds, the live preview's pace, stop,
// a section whose answer loses a protected token, accept and discard, failure and retry, and the
// gates before a run (nothing to format, sensitive notes, a stand-in model).
#include <gtest/gtest.h>

#include "../thought_editor_state/editor_state_support.h"
#include "core/async/completer.h"
#include "core/async/run_until_complete.h"
#include "core/async/stream_controller.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/cloud/bridge/cloud_selection.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/thought_editor/ai/ai_format_app_ports.h"
#include "features/thought_editor/ai/ai_markdown_format_run.h"

namespace kestrova::thought_editor {
namespace {

using namespace std::chrono_literals;

constexpr auto kEvent = 10ms;  // the scripted model's pace: one text event per 10 ms

Task<void> tick(std::shared_ptr<ManualTimerSource> timers) {
    auto done = std::make_shared<Completer<void>>();
    auto handle = timers->oneShot(kEvent, [done] { done->complete(); });
    auto waiting = done->future();
    co_await std::move(waiting);
}

// Answers each request with the next script: its chunks one per event; "!" throws instead.
struct ScriptedModel {
    std::shared_ptr<ManualTimerSource> timers;
    std::vector<std::vector<std::string>> scripts;
    std::vector<std::string> sections;  // the user texts received
    int requests = 0;

    AiFormatRequest request() {
        return [this](std::string, std::string user,
                      std::function<bool(const std::string&)> onText) -> Task<void> {
            sections.push_back(user);
            const auto script = scripts.at(static_cast<std::size_t>(requests++));
            for (const auto& chunk : script) {
                auto pause = tick(timers);
                co_await std::move(pause);
                if (chunk == "!") {
                    throw std::runtime_error("engine stopped");
                }
                if (!onText(chunk)) {
                    co_return;
                }
            }
        };
    }
};

ai::AiActionModelReady onDevice() {
    ai::AiTurnModel local;
    local.id = "gemma";
    ai::AiActionModelReady ready;
    ready.id = "gemma";
    ready.name = "Gemma";
    ready.localModel = local;
    return ready;
}

class AiFormatRunTest : public ::testing::Test {
  protected:
    void open(const std::string& body) {
        id = fixture.createNote("Note\n" + body);
        state = fixture.openEditor(id);
        model.timers = fixture.timers;
        run = std::make_unique<AiMarkdownFormatRun>(
            *state,
            AiMarkdownFormatPorts{
                .aiAvailable = [] { return true; },
                .chooseModel = [this]() -> Task<AiFormatModelChoice> {
                    co_return AiFormatModelChoice{chosen, "Sarvo Pro"};
                },
                .requestFor = [this](const ai::AiActionModelReady&) { return model.request(); },
                .isNoteSensitive = [this]() -> Task<bool> { co_return sensitive; },
                // Asks as the editor's dialog does: only for a sensitive note.
                .confirmSensitive = [this](bool noteIsSensitive, bool runsInCloud,
                                           std::string label) -> Task<bool> {
                    if (!ai::needsSensitiveConfirmation(noteIsSensitive, runsInCloud)) {
                        co_return true;
                    }
                    dialogs.push_back(label);
                    co_return allow;
                },
                .toast = [this](const EditorToast& t) { toasts.push_back(t.message); },
                .failureMessage = [](std::exception_ptr, std::optional<std::string>,
                                     bool) { return std::string("Gemma could not finish."); },
                .timers = fixture.timers});
        swaps = 0;
        state->addListener([this](EditorStateChange c) {
            swaps += c == EditorStateChange::documentReplaced ? 1 : 0;
        });
    }
    void begin() {
        spawn(run->start());
        fixture.settle();
    }
    void step(int events = 1) {
        for (int i = 0; i < events; ++i) {
            fixture.advance(kEvent);
        }
    }
    std::string markdown() const { return documentToMarkdown(state->document()); }
    std::size_t historyEntries() const { return state->historyState().entries.size(); }

    testing::EditorStateFixture fixture;
    ScriptedModel model;
    ai::AiActionModel chosen = onDevice();
    bool sensitive = false;
    bool allow = true;
    std::vector<std::string> dialogs;
    std::vector<std::string> toasts;
    std::int64_t id = 0;
    std::unique_ptr<ThoughtEditorState> state;
    std::unique_ptr<AiMarkdownFormatRun> run;
    int swaps = 0;
};

constexpr const char* kThreeSections = "alpha beta\n\n---\n\ngamma delta\n\n---\n\nepsilon zeta";

TEST_F(AiFormatRunTest, StopInTheSecondSectionRestoresTheStartDocument) {
    open(kThreeSections);
    const std::string start = markdown();
    const std::string firstId = state->document().at(0)->id;
    auto caret = std::make_shared<ChangeSelectionRequest>();
    caret->selection = DocumentSelection::collapsed({firstId, 3});
    state->editor().execute(caret);
    model.scripts = {{"# alpha beta"}, {"## gamma", " delta", " more"}, {"epsilon zeta"}};
    ASSERT_TRUE(state->editor().selection());
    begin();
    ASSERT_TRUE(run->busy());
    ASSERT_TRUE(run->session()->selection);
    step();  // section one done
    step();  // section two streaming
    EXPECT_EQ(run->session()->completedSections, 1);
    run->stopGeneration();
    EXPECT_TRUE(run->session()->stopRequested);
    step(3);
    EXPECT_EQ(run->session(), nullptr);
    EXPECT_FALSE(run->busy());
    EXPECT_EQ(markdown(), start);
    ASSERT_TRUE(state->editor().selection());
    EXPECT_EQ(state->editor().selection()->base.nodeId, firstId);
    EXPECT_EQ(state->editor().selection()->base.offset, 3U);
    EXPECT_EQ(model.requests, 2);  // the third section is never sent
    EXPECT_FALSE(state->hasUnsavedChanges());
}

TEST_F(AiFormatRunTest, ASectionThatLosesAProtectedTokenStaysAsItWas) {
    open("See [thought:ab-12] on 3 May\n\n---\n\nbuy milk\nbuy eggs");
    model.scripts = {{"See on May"}, {"```markdown\n- buy milk\n- buy eggs\n```"}};
    begin();
    step(2);
    ASSERT_NE(run->session(), nullptr);
    EXPECT_EQ(run->session()->phase, MarkdownAutoFormatPhase::ready);
    EXPECT_EQ(model.sections.front(), "Section to format:\n\nSee [thought:ab-12] on 3 May");
    const std::string shown = markdown();
    SCOPED_TRACE(shown);
    EXPECT_NE(shown.find("See [thought:ab-12] on 3 May"), std::string::npos);
    const Document& doc = state->document();
    ASSERT_GE(doc.size(), 4U);
    EXPECT_EQ(doc.at(doc.size() - 2)->kind, BlockKind::ListItem);
    EXPECT_EQ(blockPlainText(*doc.at(doc.size() - 1)), "buy eggs");
    EXPECT_FALSE(state->hasUnsavedChanges());  // a preview is a swap, not an edit
}

TEST_F(AiFormatRunTest, OriginalThenAcceptPutsTheSuggestionInAsAnUnsavedEdit) {
    open("one two three");
    model.scripts = {{"# one two three"}};
    begin();
    step();
    ASSERT_EQ(run->session()->phase, MarkdownAutoFormatPhase::ready);
    run->toggleSuggestionPreview();
    EXPECT_EQ(markdown(), "one two three");
    EXPECT_FALSE(run->session()->showingSuggestion);
    spawn(run->accept());
    fixture.settle();
    EXPECT_EQ(run->session(), nullptr);
    EXPECT_EQ(markdown(), "# one two three");
    EXPECT_TRUE(state->hasUnsavedChanges());
    fixture.advance(300ms);
    EXPECT_NE(fixture.row(id).body.find("# one two three"), std::string::npos);
}

TEST_F(AiFormatRunTest, DiscardRestoresAndLeavesTheNoteSaved) {
    open("one two three");
    model.scripts = {{"# one two three"}};
    begin();
    step();
    run->restoreOriginal();
    EXPECT_EQ(run->session(), nullptr);
    EXPECT_EQ(markdown(), "one two three");
    fixture.advance(300ms);
    EXPECT_FALSE(state->hasUnsavedChanges());
    EXPECT_EQ(fixture.row(id).body.find('#'), std::string::npos);
}

TEST_F(AiFormatRunTest, EmbedsComeBackInPlaceAroundTheFormattedText) {
    open("x");
    auto rule = [] {
        auto b = std::make_shared<Block>();
        b->id = newNodeId();
        b->kind = BlockKind::HorizontalRule;
        return BlockPtr(b);
    };
    const BlockPtr first = rule();
    const BlockPtr second = rule();
    state->swapDocument(Document(
        {first, makeParagraph({}), second, makeParagraph(AttributedText::fromUtf8("tail words"))}));
    model.scripts = {{"**tail words**"}};
    begin();
    step();
    ASSERT_EQ(run->session()->phase, MarkdownAutoFormatPhase::ready);
    const Document& doc = state->document();
    ASSERT_GE(doc.size(), 3U);
    EXPECT_EQ(doc.at(0)->kind, BlockKind::HorizontalRule);
    EXPECT_EQ(doc.at(1)->kind, BlockKind::HorizontalRule);
    EXPECT_EQ(blockPlainText(*doc.at(2)), "tail words");
    EXPECT_EQ(model.requests, 1);
}

TEST_F(AiFormatRunTest, LivePreviewIsRebuiltAtMostEvery180Ms) {
    open("w1 w2 w3 w4 w5 w6 w7 w8 w9 w10");
    std::vector<std::string> chunks;
    for (int i = 1; i <= 10; ++i) {
        chunks.push_back((i == 1 ? "w" : " w") + std::to_string(i));
    }
    model.scripts = {chunks};
    begin();
    const int before = swaps;
    step(9);  // 90 ms of streaming: the first event rebuilds, the rest wait
    EXPECT_EQ(swaps - before, 1);
    EXPECT_EQ(run->session()->draftedCharacters, 26);  // "w1 w2 … w9"
    step();
    // The finished draft replaces the preview once more.
    EXPECT_EQ(swaps - before, 2);
}

TEST_F(AiFormatRunTest, AFailureRestoresAndRetryStartsOverWithANewCheckpoint) {
    open("alpha beta");
    model.scripts = {{"# alpha", "!"}, {"# alpha beta"}};
    begin();
    step(2);
    ASSERT_NE(run->session(), nullptr);
    EXPECT_EQ(run->session()->phase, MarkdownAutoFormatPhase::failed);
    EXPECT_EQ(run->session()->errorMessage, "Gemma could not finish.");
    EXPECT_EQ(markdown(), "alpha beta");
    EXPECT_FALSE(run->busy());
    const int historyIndex = state->historyState().index;
    spawn(run->retry());
    fixture.settle();
    step();
    ASSERT_NE(run->session(), nullptr);
    EXPECT_EQ(run->session()->phase, MarkdownAutoFormatPhase::ready);
    EXPECT_EQ(markdown(), "# alpha beta");
    EXPECT_EQ(model.requests, 2);
    EXPECT_GE(state->historyState().index, historyIndex);
}

TEST_F(AiFormatRunTest, GatesBeforeARun) {
    struct Case {
        const char* name;
        const char* body;
        ai::AiActionModel model;
        bool sensitive;
        bool allow;
        bool runs;
        std::vector<std::string> dialogs;
        std::vector<std::string> toasts;
    };
    ai::AiActionModelReady cloud;
    cloud.id = "sarvo-cloud";
    cloud.name = "Sarvo Pro";
    auto standIn = onDevice();
    standIn.replacesCloudModel = true;
    const Case cases[] = {
        {"nothing but a rule", "---", onDevice(), false, true, false, {}, {"Nothing to AI-format"}},
        {"unavailable model",
         "text",
         ai::AiActionModelUnavailable{"Turn on AI first."},
         false,
         true,
         false,
         {},
         {"Turn on AI first."}},
        {"sensitive in the cloud, cancelled", "text", cloud, true, false, false, {"Sarvo Pro"}, {}},
        {"sensitive in the cloud, allowed", "text", cloud, true, true, true, {"Sarvo Pro"}, {}},
        {"sensitive on the device: no dialog", "text", onDevice(), true, false, true, {}, {}},
        {"in the cloud, not sensitive: no dialog", "text", cloud, false, false, true, {}, {}},
        {"a stand-in names the requested model",
         "text",
         standIn,
         false,
         true,
         true,
         {},
         {"Formatting with Gemma — Sarvo Pro is unavailable here."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.body);
        chosen = c.model;
        sensitive = c.sensitive;
        allow = c.allow;
        dialogs.clear();
        toasts.clear();
        model.requests = 0;
        model.scripts = {{"text"}};
        const std::size_t checkpoints = historyEntries();
        begin();
        step();
        EXPECT_EQ(model.requests, c.runs ? 1 : 0);
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(toasts, c.toasts);
        if (!c.runs) {
            EXPECT_EQ(run->session(), nullptr);
            EXPECT_EQ(historyEntries(), checkpoints);
        }
        run.reset();
        state->dispose();
        fixture.settle();
    }
}

TEST_F(AiFormatRunTest, PressingWhileASessionExistsDoesNothing) {
    open("alpha");
    model.scripts = {{"# alpha"}};
    begin();
    step();
    const auto session = run->session();
    run->handlePressed();
    fixture.settle();
    EXPECT_EQ(run->session(), session);
    EXPECT_EQ(model.requests, 1);
    EXPECT_TRUE(run->handleEscape());  // a reviewed run is discarded by Escape
    EXPECT_EQ(run->session(), nullptr);
}

TEST(AiFormatSensitive, FlagAndFolderAncestryBothCount) {
    testing::EditorStateFixture fixture;
    auto& db = *fixture.db;
    const auto plain = fixture.createNote("plain");
    const auto flagged = fixture.createNote("flagged");
    const auto nested = fixture.createNote("nested");
    fixture.wait(db.customUpdate("UPDATE thoughts SET is_sensitive = 1 WHERE id = ?", {flagged},
                                 {{"thoughts", db::UpdateKind::update}}));
    fixture.wait(db.customUpdate(
        "INSERT INTO rivers (id, name, is_sensitive, deleted) VALUES (90, 'Vault', 1, 0)", {},
        {{"rivers", db::UpdateKind::insert}}));
    fixture.wait(
        db.customUpdate("INSERT INTO rivers (id, name, parent_river_id, is_sensitive, deleted) "
                        "VALUES (91, 'Inner', 90, 0, 0)",
                        {}, {{"rivers", db::UpdateKind::insert}}));
    fixture.wait(db.customUpdate("UPDATE thoughts SET river_id = 91 WHERE id = ?", {nested},
                                 {{"thoughts", db::UpdateKind::update}}));
    EXPECT_FALSE(fixture.wait(isActiveThoughtSensitive(db, plain)));
    EXPECT_TRUE(fixture.wait(isActiveThoughtSensitive(db, flagged)));
    EXPECT_TRUE(fixture.wait(isActiveThoughtSensitive(db, nested)));
}

}  // namespace
}  // namespace kestrova::thought_editor

namespace kestrova::thought_editor {
namespace {

TEST(AiFormatAppPorts, AModelThatCannotRunHereFailsWithItsOwnReason) {
    testing::EditorStateFixture fixture;
    ProviderContainer container;
    const auto ports = appAiFormatPorts(container, *fixture.db, 1);
    const auto reason = "Gemma 4 is not downloaded yet.";
    EXPECT_EQ(ports.failureMessage(std::make_exception_ptr(AiFormatModelUnavailableError(reason)),
                                   std::nullopt, false),
              reason);
    // Anything else gets the friendly text of AI failures, never the raw error.
    const auto other = ports.failureMessage(
        std::make_exception_ptr(std::runtime_error("socket closed")), std::nullopt, false);
    EXPECT_EQ(other.find("socket closed"), std::string::npos);
}

// Keeps each request and answers with one piece of text.
class RecordingService final : public ai::LocalAiService {
  public:
    Stream<ai::LocalAiStreamEvent> generate(ai::LocalAiGenerateRequest request) override {
        requests.push_back(std::move(request));
        return streamFromValues<ai::LocalAiStreamEvent>({ai::LocalAiTextEvent{"# Done"}});
    }
    bool supportsDurableRecovery() const override { return false; }
    Task<void> stop() override { co_return; }
    std::shared_ptr<ai::LocalAiService> openSession() override { return shared_from_this(); }
    std::vector<ai::LocalAiGenerateRequest> requests;
};

TEST(AiFormatAppPorts, AFormatHasTheDirectBudgetOfItsModel) {
    auto service = std::make_shared<RecordingService>();
    ai::LocalAiServiceSources sources;
    sources.llamaService = [service]() -> std::shared_ptr<ai::LocalAiService> { return service; };
    sources.cloudModel = ai::cloudChatModelInfo;
    sources.cloudService = [service](const std::string&) -> std::shared_ptr<ai::LocalAiService> {
        return service;
    };
    ProviderContainer container({
        ai::localAiGatesProvider.overrideWithValue(
            ai::LocalAiGates{.onDevice = true, .cloudAvailable = true, .llamaAvailable = true}),
        ai::localAiServiceSourcesProvider.overrideWithValue(sources),
    });
    ai::AiActionModelReady onDevice;
    onDevice.id = "minicpm5-1b";  // a llama.cpp model this platform carries
    onDevice.name = "Local";
    ai::AiTurnModel local;
    local.id = onDevice.id;
    local.contextTokens = 8192;
    local.maxContextTokens = 16384;
    local.maxOutputTokens = 8192;
    onDevice.localModel = local;
    ai::AiActionModelReady cloud;
    cloud.id = ai::kDefaultCloudChatModelId;
    cloud.name = "Sarvo";
    struct Case {
        ai::AiActionModelReady model;
        int context;
        int output;
    };
    // On this computer the output leaves 1536 tokens of the 8192 window for the note (the
    // model's own 8192 would leave none); the cloud model's whole 32768 fit its window, where
    // the request's default would cut a long section at 2048.
    const std::vector<Case> cases = {{onDevice, 8192, 8192 - 1536}, {cloud, 262144, 32768}};
    for (const Case& c : cases) {
        std::string text;
        runUntilComplete(aiFormatRequestFor(container, c.model)("system", "note",
                                                                [&text](const std::string& piece) {
                                                                    text += piece;
                                                                    return true;
                                                                }));
        EXPECT_EQ(text, "# Done");
        ASSERT_FALSE(service->requests.empty());
        const auto& request = service->requests.back();
        EXPECT_EQ(request.maxContextTokens, c.context) << c.model.id;
        EXPECT_EQ(request.maxOutputTokens, c.output) << c.model.id;
        EXPECT_EQ(request.maxContinuationRounds, 4) << c.model.id;
        EXPECT_EQ(request.executionProfile, ai::AiExecutionProfile::direct);
        EXPECT_TRUE(request.history.empty());
    }
    EXPECT_EQ(service->requests.size(), 2u);
}

// Counts the credit reads of the meter.
class CreditPort final : public ai::CloudAiBackendPort {
  public:
    bool signedIn() const override { return true; }
    Task<ai::Json> rpc(std::string name, ai::Json) override {
        if (name == "get_my_ai_credit_snapshot") {
            ++snapshotReads;
        }
        co_return ai::Json::object();
    }
    Task<ai::Json> select(std::string, std::string,
                          std::optional<std::pair<std::string, std::vector<ai::Json>>>) override {
        co_return ai::Json::array();
    }
    int snapshotReads = 0;
};

TEST(AiFormatAppPorts, AFinishedCloudFormatReadsTheCreditsAgain) {
    testing::EditorStateFixture fixture;
    auto port = std::make_shared<CreditPort>();
    ProviderContainer container({
        ai::cloudAiBackendPortProvider.overrideWithValue(
            std::static_pointer_cast<ai::CloudAiBackendPort>(port)),
        ai::cloudBillingReceiptsProvider.overrideWithValue(
            std::shared_ptr<ai::CloudBillingReceipts>()),
    });
    const auto ports = appAiFormatPorts(container, *fixture.db, 1);
    ASSERT_TRUE(ports.invalidateCredits);
    ports.invalidateCredits();
    for (int i = 0; i < 1000 && port->snapshotReads == 0; ++i) {
        g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_EQ(port->snapshotReads, 1);
}

}  // namespace
}  // namespace kestrova::thought_editor
