// The library behind the turn: its functions through the turn's registry, the harness's view
// of the index, and the final reply's citations.
#include <gtest/gtest.h>

#include "features/ai/harness/models/ai_checkpoint_json.h"
#include "features/ai/harness/tools/ai_note_tool_handlers.h"
#include "notelib_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Runs the note library through the layer that serves a turn: function calls by name, the index
// and search used ahead of the reply, citation rewriting, and saving and restoring state. The
// handlers wrap a library that shares its source and registry with the fixture, so a test can act
// through the handlers and check the effect on either. Plan updates come back through a callback
// into the plan field.
class HarnessWiringTest : public ::testing::Test {
  protected:
    HarnessWiringTest() {
        source->folders = {{1, "Work", std::nullopt}};
        // Plan is the more recently edited note and also the first hit, so neither fact can
        // explain why the other note leads the search for today.
        source->notes = {note(5, "Plan", 1, 2), note(6, "Today 1.2.2024", std::nullopt, 1)};
        source->notes[0].syncId = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
        source->texts[5] = "call the bank\nbuy milk";
        source->texts[6] = "standup";
        source->hits = {{5, ""}, {6, ""}};
        AiNoteToolOptions options;
        options.library = library;
        options.now = DateTime::utcFrom(2024, 2, 1, 12);
        options.onPlan = [this](std::vector<AiPlanStep> steps) { plan = std::move(steps); };
        // Built in the constructor body because the options need the library, which its member
        // initializer has already created by then.
        handlers = std::make_shared<AiNoteToolHandlers>(options);
    }

    std::shared_ptr<FakeNoteSource> source = std::make_shared<FakeNoteSource>();
    std::shared_ptr<AiEvidenceRegistry> registry = std::make_shared<AiEvidenceRegistry>();
    std::shared_ptr<AiNoteLibrary> library = std::make_shared<AiNoteLibrary>(source, registry);
    std::shared_ptr<AiNoteToolHandlers> handlers;
    std::vector<AiPlanStep> plan;
};

TEST_F(HarnessWiringTest, FunctionsRunThroughTheTurnRegistry) {
    AiTurnFunctionOptions options;
    options.tier = AiHarnessTier::full;
    options.now = DateTime::utcFrom(2024, 2, 1, 12);
    const auto set = turnFunctionSet(options, handlers);
    const auto read = wait(set.registry->call({"read", {{"path", "Work/Plan:2"}}, std::nullopt}));
    // The ":2" suffix sets the first line to read, so one of the two lines is shown.
    EXPECT_EQ(read["result"], "[source:1] Work/Plan (lines 2-2 of 2)\n2: buy milk");
    const auto planned = wait(set.registry->call(
        {"update_plan", {{"steps", {{{"step", "Look"}, {"status", "done"}}}}}, std::nullopt}));
    EXPECT_EQ(planned["result"], "Plan:\n1. [done] Look");
    EXPECT_EQ(plan.size(), 1u);
    // A call that cannot be served comes back as a result with ok false, not as an exception.
    EXPECT_EQ(wait(set.registry->call({"skill_view", {{"name", "x"}}, std::nullopt}))["ok"], false);
}

TEST_F(HarnessWiringTest, IndexPreSearchAndFinalCitations) {
    const auto index = wait(handlers->loadIndex());
    EXPECT_EQ(index.notePaths.at(5), "Work/Plan");
    EXPECT_EQ(index.folderNames.at(1), "Work");
    ASSERT_EQ(index.outline.entries.size(), 1u);
    EXPECT_TRUE(registry->explicitMarkers());

    // Asking for today's plans puts the note titled with today's date first.
    const auto matches =
        wait(handlers->search("what are my plans today?", DateTime::utcFrom(2024, 2, 1, 12)));
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].noteId, 6);
    // Note 6 led the matches, yet note 5 gets number 1: the order of the matches does not decide
    // the numbers.
    EXPECT_EQ(handlers->sourceNumber(5), 1);
    // The marker in backticks is code and stays as written, while the bare [2] is removed together
    // with the space before it.
    EXPECT_EQ(handlers->resolveCitations("Call [source:1], see `[source:1]` and [2]."),
              "Call [thought:7c9e6679-7425-40de-944b-e07fc1f90ae7], see `[source:1]` and.");
    // Id 99 is not in the index and is left out of the notice.
    EXPECT_EQ(wait(handlers->openNotesText({6, 99})),
              "The open note is not shown here. If the message may be about it, read it before "
              "you search:\n- Today 1.2.2024 (1 lines)");
    EXPECT_EQ(handlers->libraryJson()["readLog"], Json::array({5, 6}));
}

TEST_F(HarnessWiringTest, ResumedTurnKeepsTheSavedState) {
    wait(handlers->loadIndex());
    // Reading the lines and numbering the note puts something into both saved forms, for the
    // checks after the restore.
    wait(handlers->lines(5));
    handlers->sourceNumber(5);
    const Json registryForm = handlers->registryJson();
    const Json libraryForm = handlers->libraryJson();

    auto quiet = std::make_shared<FakeNoteSource>();
    auto freshRegistry = std::make_shared<AiEvidenceRegistry>();
    AiNoteToolOptions options;
    options.library = std::make_shared<AiNoteLibrary>(quiet, freshRegistry);
    AiNoteToolHandlers resumed(options);
    // A repeated id would give one note two numbers, so the form is rejected; the same handlers
    // still accept a good form afterwards.
    EXPECT_THROW(resumed.restoreSaved(Json::parse(R"({"notes":[1,1],"read":[]})"), libraryForm),
                 AiCheckpointFormatError);
    resumed.restoreSaved(registryForm, libraryForm);
    EXPECT_EQ(wait(resumed.lines(5)), (std::vector<std::string>{"call the bank", "buy milk"}));
    EXPECT_EQ(freshRegistry->numberFor(5), 1);
    EXPECT_EQ(resumed.pathOf(6), "Today 1.2.2024");
    // The new source is empty, so the lines and the path above can come from the saved state
    // alone.
    EXPECT_EQ(quiet->indexLoads + quiet->textReads, 0);
}

}  // namespace
}  // namespace kestrova::ai::testing
