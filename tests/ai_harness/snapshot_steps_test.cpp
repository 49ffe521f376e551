// Next-step offers, the harness snapshot and memory access by side.
#include <gtest/gtest.h>

#include "features/ai/harness/common/ai_title_prompt.h"
#include "features/ai/harness/memory/ai_memory_access.h"
#include "features/ai/harness/run/ai_harness_checkpoint.h"
#include "features/ai/harness/run/ai_next_steps.h"

namespace kestrova::ai {
namespace {

// Eight steps are offered, seven reads and one search, yet the decorated text lists five reads: N6
// and N7 fall past the cut and the search step gets no mention. The list keeps the order of
// `steps`, so the caller has to pass the best one first.
TEST(NextStepsTest, DecoratesSearchAndReadResults) {
    std::vector<AiNextStep> steps;
    for (int i = 1; i <= 7; ++i)
        steps.push_back({AiNextStepKind::read, "N" + std::to_string(i), "search hit"});
    steps.push_back({AiNextStepKind::search, "", ""});
    const Json result{{"ok", true}, {"result", "found"}};
    const auto read = decorateWithNextSteps({"read", Json::object()}, result, steps, {});
    EXPECT_EQ(read["result"],
              "found\n\nNot read yet, best first: N1 (search hit); N2 (search hit); N3 (search "
              "hit); N4 (search hit); N5 (search hit).");
    EXPECT_EQ(read["ok"], true);
    // Names in the last argument are left out of the offers, so N1 must not come back although it
    // heads `steps`. The test looks for "N1 (" with the bracket, the form an offered name takes.
    const auto search =
        decorateWithNextSteps({"search", Json::object()}, result, steps, {"N1", "N2"});
    EXPECT_TRUE(search["result"].get<std::string>().find("N1 (") == std::string::npos);
    // A "list" call gets its result back untouched, and so does a read whose single step is
    // `answer`: with nothing to offer, no heading is appended.
    EXPECT_EQ(decorateWithNextSteps({"list", Json::object()}, result, steps, {}), result);
    EXPECT_EQ(decorateWithNextSteps({"read", Json::object()}, result,
                                    {{AiNextStepKind::answer, "", ""}}, {}),
              result);
    // A read step turns into a call whose `path` is the step's target. The search step has an
    // empty target and yields no call, so callers must check before dereferencing.
    EXPECT_EQ(steps[0].call()->arguments, (Json{{"path", "N1"}}));
    EXPECT_FALSE(steps.back().call());
}

TEST(HarnessSnapshotTest, DocumentAndState) {
    AiHarnessPreparedState state;
    // A state nothing has been filled into is refused with an exception; the fields set below are
    // enough to make it acceptable.
    EXPECT_THROW(harnessSnapshot(state), AiHarnessStateError);
    state.preparedPrompt = "p";
    state.systemInstruction = "s";
    state.loadedSkills = {"trip"};
    state.frozen.toolNames = std::make_shared<const Json>(Json::array({"calculate"}));
    state.toolContract = "[]";
    const auto a = harnessSnapshot(state);
    const auto b = harnessSnapshot(state);
    // The dereference compares contents; comparing the pointers themselves would say nothing about
    // equal documents.
    EXPECT_EQ(*a.document, *b.document);
    std::vector<std::string> keys;
    for (const auto& [key, value] : a.document->items())
        keys.push_back(key);
    // Comparing vectors pins the order of the keys as well as their presence, so moving one in the
    // document fails here.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"version", "preparedPrompt", "systemInstruction",
                                        "registry", "library", "loadedSkills", "skillCatalog",
                                        "memorySnapshot", "trace", "toolNames", "toolContract"}));
}

TEST(MemoryAccessTest, BySide) {
    using T = AiMemoryTarget;
    EXPECT_EQ(AiMemoryAccess::of(SensitiveSide::normal, true).writable,
              (std::set<T>{T::memory, T::user}));
    EXPECT_EQ(AiMemoryAccess::of(SensitiveSide::sensitive, true).writable,
              std::set<T>{T::sensitive});
    EXPECT_TRUE(AiMemoryAccess::of(SensitiveSide::sensitive, true).canRead(T::sensitive));
    EXPECT_TRUE(AiMemoryAccess::of(SensitiveSide::sensitive, false).writable.empty());
    // Leading blanks go before the length is counted: 2 blanks and 1201 letters become 1200
    // letters and an ellipsis, which comes on top of the limit.
    EXPECT_EQ(clipForTitlePrompt("  " + std::string(1201, 'a')), std::string(1200, 'a') + "…");
}

}  // namespace
}  // namespace kestrova::ai
