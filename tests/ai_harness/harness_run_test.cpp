// A harness turn against a scripted runtime and small fakes of the note library, memory and
// skills: direct calculation, the needs-notes check and pre-search, slash skills, the tiers'
// requests and the refusal of a resume whose tools changed.
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "core/async/stream_controller.h"
#include "core/async/stream_iterator.h"
#include "features/ai/harness/run/ai_harness.h"

namespace kestrova::ai {
namespace {

// A scripted runtime: a request takes the next reply from the front of the list and is itself
// recorded, so a test can check how many requests were made and what they held.
class Service : public AiTurnService {
  public:
    std::vector<std::vector<LocalAiStreamEvent>> replies;
    std::vector<AiTurnGenerateRequest> requests;
    Stream<LocalAiStreamEvent> generate(AiTurnGenerateRequest request) override {
        requests.push_back(request);
        // The reply is copied before it is erased from the list below. When the script has run
        // out, the stream has no events at all, so a test that forgets a reply sees missing lines
        // and not an error.
        auto events = replies.empty() ? std::vector<LocalAiStreamEvent>{} : replies.front();
        if (!replies.empty())
            replies.erase(replies.begin());
        return streamFromValues(std::move(events));
    }
    bool supportsDurableRecovery() const override { return true; }
    Task<void> stop() override { co_return; }
};

// Two short notes with the ids 1 and 2. The index and pathOf must name them alike, and other ids
// have no path.
class Notes : public AiHarnessNotes {
  public:
    Task<AiHarnessIndex> loadIndex() override {
        AiHarnessIndex index;
        index.notePaths = {{1, "Trips/Oslo"}, {2, "Budget"}};
        co_return index;
    }
    Task<std::string> openNotesText(std::vector<std::int64_t>) override { co_return "OPEN NOTES"; }
    Json registryJson() const override { return Json::object(); }
    Json libraryJson() const override { return Json::object(); }
    std::optional<std::string> pathOf(std::int64_t id) const override {
        if (id == 1)
            return "Trips/Oslo";
        if (id == 2)
            return "Budget";
        return std::nullopt;
    }
    Task<std::vector<std::string>> lines(std::int64_t id) override {
        co_return std::vector<std::string>{id == 1 ? "Ferry at 9" : "Total 40"};
    }
    Task<std::vector<std::string>> window(std::int64_t, int, int, int) override {
        // Empty because the one-line notes are taken whole through lines. Text from note 1 in a
        // prompt therefore can't have come from a window.
        co_return std::vector<std::string>{};
    }
    Task<std::vector<AiSearchMatch>> search(std::string, DateTime) override {
        co_return std::vector<AiSearchMatch>{{1, 1}};
    }
    // The offset keeps source numbers apart from note ids: note 1 is cited as 11, so a prompt that
    // used the id by mistake would not match.
    int sourceNumber(std::int64_t id) override { return static_cast<int>(id) + 10; }
    std::vector<AiNextStep> nextSteps() const override {
        return {{AiNextStepKind::read, "Budget", "search hit"}};
    }
};

class Memory : public AiHarnessMemorySource {
  public:
    Task<AiHarnessMemory> snapshot(std::optional<std::string>) override {
        co_return AiHarnessMemory{};
    }
};

class Skills : public AiHarnessSkillSource {
  public:
    Task<std::vector<AiHarnessSteps::CatalogueSkill>> loadSkills() override {
        co_return std::vector<AiHarnessSteps::CatalogueSkill>{
            {{"trip-plan", "Travel", "Plan a trip.", "1. Pack."}, false}};
    }
};

// skill_view as a skill library answers it: the skill's own text, a support file, or no skill.
class SkillViews : public AiTurnToolHandlers {
  public:
    Task<Json> run(std::string name, Json values, AiCallContext) override {
        if (name != "skill_view")
            co_return Json{{"ok", false}, {"error", "not here"}};
        const std::string skill = values.value("name", "");
        if (skill != "packing")
            co_return Json{{"ok", false}, {"error", "There is no skill named \"" + skill + "\"."}};
        // The support file also answers with ok and the skill's name; file_path in the result is
        // what sets it apart from the skill's own text.
        if (values.contains("file_path"))
            co_return Json{
                {"ok", true}, {"name", skill}, {"file_path", "list.md"}, {"result", "x"}};
        co_return Json{{"ok", true}, {"name", skill}, {"result", "1. Socks."}};
    }
};

// Joins a harness to the fakes and keeps the runtime and the saved boundary states within reach of
// the test.
struct Fixture {
    std::shared_ptr<Service> service = std::make_shared<Service>();
    std::shared_ptr<AiHarness> harness;
    std::vector<std::string> boundaries;

    explicit Fixture(std::shared_ptr<AiTurnToolHandlers> handlers = nullptr) {
        AiHarnessDependencies deps;
        deps.toolHandlers = std::move(handlers);
        // The harness gets its runtime here, through the pipeline, so a test that needs another
        // runtime builds new dependencies and replaces the harness.
        deps.pipeline = std::make_shared<AiTurnGenerationPipeline>(service, "gemma-4-e4b");
        deps.notes = std::make_shared<Notes>();
        deps.memory = std::make_shared<Memory>();
        deps.skills = std::make_shared<Skills>();
        harness = std::make_shared<AiHarness>(deps);
    }

    std::vector<std::string> run(const AiHarnessTurn& turn,
                                 std::optional<AiHarnessCheckpoint> checkpoint = std::nullopt) {
        // Runs the turn to its end before returning, so the callback that holds this can't outlive
        // the fixture. Boundary states are kept as JSON text for exact comparison; what the second
        // callback receives is dropped.
        auto events = runUntilComplete(collect(harness->run(
            turn,
            [this](AiHarnessCheckpoint, Json state) -> Task<void> {
                boundaries.push_back(state.dump());
                co_return;
            },
            [](AiHarnessCheckpoint) -> Task<void> { co_return; }, std::move(checkpoint))));
        return events;
    }

    // The stream is taken by value because a coroutine may pause, and a reference to the caller's
    // object might not last that long.
    static Task<std::vector<std::string>> collect(Stream<LocalAiStreamEvent> stream) {
        std::vector<std::string> out;
        StreamIterator<LocalAiStreamEvent> it(std::move(stream));
        while (co_await it.moveNext()) {
            const auto& e = it.current();
            // An event holds one kind at a time, so at most one of the three checks matches. Kinds
            // without a check leave no line in the result.
            if (const auto* t = std::get_if<LocalAiTextEvent>(&e))
                out.push_back("text:" + t->text);
            if (const auto* a = std::get_if<LocalAiToolActivityEvent>(&e)) {
                out.push_back("activity:" + a->activity.id + ":" + a->activity.message);
            }
            if (const auto* c = std::get_if<LocalAiCompletionEvent>(&e)) {
                // Shows the read tokens, the first of the metrics: {50, 4, 0, 0} gives
                // "complete:50".
                out.push_back("complete:" + std::to_string(c->metrics.readTokens));
            }
        }
        co_return out;
    }
};

AiHarnessTurn turnFor(std::string prompt, AiHarnessTier tier) {
    AiHarnessTurn turn;
    turn.prompt = std::move(prompt);
    turn.harnessTier = tier;
    turn.runtimeBudget = {8192, 2048, 4, true, 7000};
    // A fixed time, so prompts can't differ between runs because of the clock. The resume test
    // compares two of them for equality.
    turn.now = DateTime::utcFrom(2026, 3, 2, 9);
    return turn;
}

using Lines = std::vector<std::string>;

TEST(HarnessRunTest, ArithmeticIsAnsweredWithoutAModel) {
    Fixture f;
    EXPECT_EQ(f.run(turnFor("what is 12*3?", AiHarnessTier::standard)),
              (Lines{"activity:direct_calculate:Calculated", "text:36", "complete:0"}));
    // The script is empty as well, but this is the check that shows the runtime was not asked at
    // all.
    EXPECT_TRUE(f.service->requests.empty());
    EXPECT_EQ(f.boundaries, Lines{R"({"phase":"completed"})"});
    // The calculation is traced like a call made by a model.
    EXPECT_EQ(f.harness->trace().calls.size(), 1u);
}

// A runtime that saves its resumable state before it answers, as the cloud runtime does.
class SavingService : public Service {
  public:
    Stream<LocalAiStreamEvent> generate(AiTurnGenerateRequest request) override {
        requests.push_back(request);
        // The controller is shared between the returned stream and the spawned feed, so it lives
        // as long as either needs it.
        auto controller = std::make_shared<StreamController<LocalAiStreamEvent>>();
        spawn(feed(controller, request.onCheckpoint), "scripted runtime");
        return controller->stream();
    }
    // Static and given its arguments by value, so the coroutine does not depend on the service
    // object while it is paused.
    static Task<void> feed(std::shared_ptr<StreamController<LocalAiStreamEvent>> out,
                           std::function<Task<void>(std::string, Json)> save) {
        // An empty std::function throws when called, so a request without a checkpoint callback
        // goes straight to the answer.
        if (save) {
            std::string phase = "model_pending";
            Json state = Json::object();
            state["phase"] = phase;
            state["version"] = 1;
            auto saving = save(phase, std::move(state));
            // The save is awaited before the first text goes out. The other order would let text
            // be shown that no saved state accounts for.
            co_await std::move(saving);
        }
        out->add(LocalAiTextEvent{std::string("Ferry at 9.")});
        out->add(LocalAiCompletionEvent{false, {}});
        // Closing ends the stream; without it the loop in collect would go on waiting for another
        // event.
        out->close();
    }
};

// The runtime's state reaches the turn's saved checkpoint: without it a resumed reply would
// start its request over and show the saved text before a second copy of it.
TEST(HarnessRunTest, TheRuntimesResumableStateReachesTheExecutionBoundary) {
    Fixture f;
    auto saving = std::make_shared<SavingService>();
    AiHarnessDependencies deps;
    deps.pipeline = std::make_shared<AiTurnGenerationPipeline>(saving, "gpt-6-sarvo");
    deps.notes = std::make_shared<Notes>();
    deps.memory = std::make_shared<Memory>();
    deps.skills = std::make_shared<Skills>();
    // Replaces the harness the fixture built. The fixture's run uses the new one and still
    // collects the boundaries in the same list.
    f.harness = std::make_shared<AiHarness>(deps);
    const Lines events = f.run(turnFor("Hello there", AiHarnessTier::compact));
    // This runtime gives the same answer to the needs-notes check, so activity lines come first.
    // The test looks at the last two events, the text and the completion, and leaves the lines
    // before them open.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "text:Ferry at 9.");
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(f.boundaries.empty());
    for (const std::string& state : f.boundaries) {
        EXPECT_EQ(state, R"({"phase":"model_pending","version":1})");
    }
}

TEST(HarnessRunTest, StandardTierChecksNotesAndSearchesFirst) {
    Fixture f;
    // The first reply answers the needs-notes check and the second is the real answer. The check's
    // own text and completion are not shown to the user, so the 5 read tokens do not appear and
    // "complete:50" comes from the second.
    f.service->replies = {
        {LocalAiTextEvent{"yes"}, LocalAiCompletionEvent{false, {5, 1, 0, 0}}},
        {LocalAiTextEvent{"Ferry at 9."}, LocalAiCompletionEvent{false, {50, 4, 0, 0}}}};
    auto turn = turnFor("When is my ferry?", AiHarnessTier::standard);
    // Note 99 has no path. The prompt must still name Budget, the one open note that can be found.
    turn.openNoteIds = {2, 99};
    EXPECT_EQ(f.run(turn),
              (Lines{"activity:needs_notes:Checking whether your notes are needed",
                     "activity:needs_notes:Your notes are needed",
                     "activity:pre_search:Searching your notes",
                     "activity:pre_search:Found 1 excerpt", "text:Ferry at 9.", "complete:50"}));
    ASSERT_EQ(f.service->requests.size(), 2u);
    const auto& reply = f.service->requests[1];
    // Source 11 is note 1 plus the fake's offset of 10, and the line below the path is that note's
    // text.
    EXPECT_NE(reply.prompt.find("[source:11] Trips/Oslo\nFerry at 9"), std::string::npos);
    EXPECT_NE(reply.prompt.find("The user has the note \"Budget\" open."), std::string::npos);
    EXPECT_NE(reply.prompt.find("OPEN NOTES"), std::string::npos);
    // The six functions of the standard tier.
    EXPECT_EQ(reply.functionSet->registry->definitions().size(), 6u);
    EXPECT_TRUE(reply.decisions);
    // The prompt is saved exactly as it was sent, because a resumed turn sends it again instead of
    // preparing a new one.
    EXPECT_EQ(f.harness->snapshot().document->at("preparedPrompt"), reply.prompt);
}

TEST(HarnessRunTest, NoNotesNeededAndCompactRequests) {
    Fixture f;
    // These replies have no completion event, so no "complete" line is expected. "No." ends the
    // check without a search.
    f.service->replies = {{LocalAiTextEvent{"No."}}, {LocalAiTextEvent{"Hi!"}}};
    EXPECT_EQ(f.run(turnFor("hello there", AiHarnessTier::compact)),
              (Lines{"activity:needs_notes:Checking whether your notes are needed",
                     "activity:needs_notes:No notes needed",
                     "activity:pre_search:Answering without your notes", "text:Hi!"}));
    ASSERT_EQ(f.service->requests.size(), 2u);
    // The compact tier sends its request without functions, and with no notes needed the prompt
    // holds no evidence block either.
    EXPECT_FALSE(f.service->requests[1].functionSet);
    EXPECT_FALSE(f.service->requests[1].decisions);
    EXPECT_EQ(f.service->requests[1].prompt.find("<evidence>"), std::string::npos);
}

TEST(HarnessRunTest, OnlyAReturnedSkillTextCountsAsLoaded) {
    Fixture f(std::make_shared<SkillViews>());
    // One reply is enough, as the full tier makes no check first.
    f.service->replies = {{LocalAiTextEvent{"Done."}}};
    f.run(turnFor("help me get ready", AiHarnessTier::full));
    ASSERT_EQ(f.service->requests.size(), 1u);
    const auto& set = *f.service->requests[0].functionSet;
    // The calls are made by hand through the function set of the recorded request, after the turn
    // has ended, so they pass through the same watching code as a model's calls.
    const auto view = [&](nlohmann::ordered_json args) {
        return runUntilComplete(set.registry->call({"skill_view", std::move(args)}));
    };
    // The order matters: the failed view and the support file come first and must leave the list
    // empty, so that the last call alone can account for "packing".
    view({{"name", "nothing"}});
    view({{"name", "packing"}, {"file_path", "list.md"}});
    EXPECT_TRUE(f.harness->loadedSkills().empty());
    EXPECT_EQ(view({{"name", "packing"}})["result"], "1. Socks.");
    EXPECT_EQ(f.harness->loadedSkills(), Lines{"packing"});
}

TEST(HarnessRunTest, SlashSkillAndResumeWithChangedTools) {
    Fixture f;
    f.service->replies = {{LocalAiTextEvent{"Packed."}}};
    f.run(turnFor("/trip-plan to Oslo", AiHarnessTier::full));
    ASSERT_EQ(f.service->requests.size(), 1u);  // the full tier checks nothing first
    EXPECT_NE(f.service->requests[0].prompt.find("The user's request: to Oslo"), std::string::npos);
    EXPECT_EQ(f.harness->loadedSkills(), Lines{"trip-plan"});
    // The full tier offers the notes not read yet after a read.
    const auto& set = *f.service->requests[0].functionSet;
    ASSERT_TRUE(set.onResult);
    // The suggestion is added after the read's own text, with a blank line between. Its path and
    // reason come from nextSteps in the fake notes.
    EXPECT_EQ(set.onResult({"read", Json::object()}, Json{{"result", "x"}})["result"],
              "x\n\nNot read yet, best first: Budget (search hit).");
    // Taken after the full tier's run, so it holds that tier's tools and prompt for both resumes
    // below.
    const auto checkpoint = f.harness->snapshot();

    Fixture other;
    auto turn = turnFor("/trip-plan to Oslo", AiHarnessTier::standard);
    // The standard tier offers other functions than the saved full tier, so the run must throw.
    // Reaching the line after it counts as a failure.
    try {
        other.run(turn, checkpoint);
        ADD_FAILURE();
    } catch (const AiRecoveryFormatError& e) {
        EXPECT_STREQ(e.what(), "The tools for this AI recovery record have changed.");
    }
    // The refusal comes before anything is sent to the runtime.
    EXPECT_TRUE(other.service->requests.empty());

    // The same tools resume with the saved prompt and no check or search.
    Fixture again;
    again.service->replies = {{LocalAiTextEvent{"Again."}}};
    EXPECT_EQ(again.run(turnFor("/trip-plan to Oslo", AiHarnessTier::full), checkpoint),
              Lines{"text:Again."});
    EXPECT_EQ(again.service->requests[0].prompt, f.service->requests[0].prompt);
}

}  // namespace
}  // namespace kestrova::ai
