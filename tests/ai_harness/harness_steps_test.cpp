// The harness steps that decide without a model, and the pre-search budget over a fake library.
#include <gtest/gtest.h>

#include <map>

#include "core/async/run_until_complete.h"
#include "features/ai/harness/contracts/ai_function_contracts.h"
#include "features/ai/harness/run/ai_harness_steps.h"
#include "features/ai/harness/run/ai_pre_search.h"

namespace kestrova::ai {
namespace {

namespace S = AiHarnessSteps;

TEST(HarnessStepsTest, DirectExpressions) {
    struct Case {
        const char* prompt;
        std::optional<std::string> expression;
    };
    // Lead-in words and a closing "?" or "=" are dropped, and the signs ×, − and ÷ become *, - and
    // /. A lone number, even in brackets, is no calculation, and "12% of 50" is left to the model.
    const Case cases[] = {
        {"what is 12*3?", "12*3"},
        {"What's 4 × 2 =", "4 * 2"},
        {"calculate (10 − 4) ÷ 3", "(10 - 4) / 3"},
        {"2026", std::nullopt},
        {"(5)", std::nullopt},
        {"what is love?", std::nullopt},
        {"12% of 50", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S::directExpression(c.prompt), c.expression) << c.prompt;
}

TEST(HarnessStepsTest, DirectCalculationRunsWithoutAModel) {
    AiTurnFunctionOptions o;
    o.tier = AiHarnessTier::compact;
    o.now = DateTime::utcFrom(2026, 1, 1);
    int recorded = 0;
    o.onCall = [&](const std::string&, const Json&, const Json&) { ++recorded; };
    // Null handlers are enough here because the calculator works without them, and it is the one
    // function the compact tier has.
    const auto set = turnFunctionSet(o, nullptr);
    const auto expression = S::directExpression("what is 12*3?");
    ASSERT_TRUE(expression);
    const auto result =
        runUntilComplete(set.registry->call({"calculate", Json{{"expression", *expression}}}));
    EXPECT_EQ(result["ok"], true);
    // The result is text, not a number, so it is compared with "36".
    EXPECT_EQ(result["result"], "36");
    EXPECT_EQ(recorded, 1);
}

TEST(HarnessStepsTest, NeedsNotesCheck) {
    // Runs of spaces shrink to one, the ends are trimmed, and an empty earlier message or reply
    // leaves out its line.
    EXPECT_EQ(S::needsNotesPrompt("  search   my notes ", "", " Hi "),
              "Earlier message: search my notes\nMessage: Hi\nNeeds the notes:");
    // An earlier reply of 170 characters is cut to 160 and gets an ellipsis, which keeps the
    // check's prompt short.
    EXPECT_EQ(S::needsNotesPrompt("", std::string(170, 'a'), "x"),
              "Earlier reply: " + std::string(160, 'a') + "…\nMessage: x\nNeeds the notes:");
    // The answer counts as a no when its first word is exactly "no", in any case. "nope" and an
    // empty answer mean that notes are needed, so doubt leads to a search.
    EXPECT_FALSE(S::notesNeeded("No."));
    EXPECT_FALSE(S::notesNeeded("  no, a greeting"));
    EXPECT_TRUE(S::notesNeeded("yes"));
    EXPECT_TRUE(S::notesNeeded(""));
    EXPECT_TRUE(S::notesNeeded("nope"));
}

TEST(HarnessStepsTest, SlashSkillCommands) {
    const std::vector<AiPromptSkill> skills = {{"trip-plan", "Travel", "Plan.", "1. Pack."}};
    const auto run = S::expandSlashCommand(" /trip-plan  to Oslo ", skills);
    EXPECT_EQ(run.loadedSkill, "trip-plan");
    EXPECT_EQ(run.text,
              "The user ran the skill \"trip-plan\". Its steps follow. Carry them out; you do not "
              "need to load the skill again.\n\n1. Pack.\n\nThe user's request: to Oslo");
    EXPECT_TRUE(S::expandSlashCommand("/trip-plan", skills)
                    .text.ends_with("The user gave no further instruction."));
    // A command that matches no skill is passed on unchanged as an ordinary message.
    EXPECT_EQ(S::expandSlashCommand("/other x", skills).text, "/other x");
    // The whole name must match; "trip-planner" merely begins like "trip-plan" and loads nothing.
    EXPECT_FALSE(S::expandSlashCommand("/trip-planner", skills).loadedSkill);
}

TEST(HarnessStepsTest, ResumeRefusesChangedTools) {
    AiTurnFunctionOptions o;
    o.tier = AiHarnessTier::full;
    const auto saved = S::toolContract(*turnFunctionSet(o, nullptr).registry);
    // The second contract comes from a newly built registry, so this shows that contents are
    // compared and not objects.
    EXPECT_NO_THROW(
        S::checkToolsUnchanged(saved, S::toolContract(*turnFunctionSet(o, nullptr).registry)));
    // One extra function is enough to make the saved tools count as changed.
    o.earlierChats = true;
    const auto changed = S::toolContract(*turnFunctionSet(o, nullptr).registry);
    try {
        S::checkToolsUnchanged(saved, changed);
        ADD_FAILURE();
    } catch (const AiRecoveryFormatError& e) {
        EXPECT_STREQ(e.what(), "The tools for this AI recovery record have changed.");
    }
    EXPECT_TRUE(saved.text.find(R"("name":"summarize")") != std::string::npos);
    EXPECT_TRUE(saved.text.find(R"("modelBacked":true)") != std::string::npos);
}

TEST(HarnessStepsTest, DomainsAndFinishedText) {
    EXPECT_TRUE(S::nutritionDomainEnabled(true, "sarvo-cloud"));
    EXPECT_FALSE(S::nutritionDomainEnabled(true, "gemma-4-e4b"));
    // The same name appears with both flags, and "trip" carries true. Dropping by name alone or by
    // a true flag alone would leave one skill, not the two expected.
    const std::vector<S::CatalogueSkill> catalogue = {{{"food-nutrition", "", "", ""}, true},
                                                      {{"food-nutrition", "", "", ""}, false},
                                                      {{"trip", "", "", ""}, true}};
    EXPECT_EQ(S::skillsForDomains(catalogue, false).size(), 2u);
    EXPECT_EQ(S::skillsForDomains(catalogue, true).size(), 3u);

    const auto keyFor = [](std::int64_t id) -> std::optional<std::string> {
        if (id == 7)
            return "k7";
        return std::nullopt;
    };
    // The decision block and the end mark are removed. Note 7 has a key and becomes thought:k7;
    // note 8 has none, so its link stays as it was.
    EXPECT_EQ(S::finishText("<decide>route=notes</decide>\nSee thought:7 and "
                            "kestrova://thought/8.<eos>",
                            "q", keyFor),
              "See thought:k7 and kestrova://thought/8.");
    // The first line repeats the question, apart from case and the question mark, and is dropped
    // along with the thinking block.
    EXPECT_EQ(S::finishText("  <think>x</think>What is due?\nTomorrow.", "what is due"),
              "Tomorrow.");
}

// A library of numbered notes whose text sizes are chosen per test.
class FakeNotes : public AiPreSearchSource {
  public:
    std::map<std::int64_t, std::vector<std::string>> notes;
    std::vector<AiSearchMatch> matches;
    std::vector<std::pair<std::int64_t, int>> windows;  // note, start line

    std::optional<std::string> pathOf(std::int64_t id) const override {
        if (!notes.contains(id))
            return std::nullopt;
        return "Note " + std::to_string(id);
    }
    // An unknown id throws here, while pathOf answers it with no value.
    Task<std::vector<std::string>> lines(std::int64_t id) override { co_return notes.at(id); }
    // Lines are numbered from 1, so start must be at least 1; a smaller value would index before
    // the first line.
    Task<std::vector<std::string>> window(std::int64_t id, int start, int count,
                                          int maxCharacters) override {
        windows.emplace_back(id, start);
        std::vector<std::string> out;
        int used = 0;
        const auto& all = notes.at(id);
        for (int i = start - 1; i < std::min<int>(all.size(), start - 1 + count); ++i) {
            // A line after the first costs one character more, for the line break that joins it to
            // the text.
            const int size = static_cast<int>(all[i].size()) + (out.empty() ? 0 : 1);
            // Lines are taken whole. The first that does not fit ends the window, so the text has
            // no gaps and stays within maxCharacters.
            if (used + size > maxCharacters)
                break;
            used += size;
            out.push_back(all[i]);
        }
        co_return out;
    }
    Task<std::vector<AiSearchMatch>> search(std::string, DateTime) override { co_return matches; }
    int sourceNumber(std::int64_t id) override { return static_cast<int>(id) + 100; }
};

// The width includes the line break, so the joined text is lines times width minus one: 100 lines
// of width 50 give 4999 characters.
std::vector<std::string> noteOf(int lines, int width) {
    return std::vector<std::string>(lines, std::string(width - 1, 'x'));
}

TEST(PreSearchTest, BudgetBlocksAndWindows) {
    auto notes = std::make_shared<FakeNotes>();
    for (int id = 1; id <= 7; ++id)
        notes->notes[id] = noteOf(100, 50);  // 4999 characters
    notes->notes[8] = noteOf(10, 100);       // 999: whole
    for (int id = 1; id <= 7; ++id)
        notes->matches.push_back({id, id == 1 ? 60 : 2});
    // Note 8 is the open note and also the first match, here without a line, so it would appear
    // twice if the search did not skip notes already taken.
    notes->matches.insert(notes->matches.begin(), {8, std::nullopt});

    auto blocks = runUntilComplete(AiPreSearch::run(notes, 8, "trip", DateTime()));
    // The open note once, whole; then windows of at most 2400 until under 200 remain.
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].sourceNumber, 108);
    EXPECT_EQ(blocks[0].notePath, "Note 8");
    EXPECT_EQ(blocks[0].text.size(), 999u);
    int used = 0;
    for (const auto& b : blocks) {
        EXPECT_LE(b.text.size(), 2400u);
        used += static_cast<int>(b.text.size());
    }
    EXPECT_LE(used, 6000);
    EXPECT_LE(blocks.size(), 5u);
    EXPECT_EQ(notes->windows.front(), (std::pair<std::int64_t, int>{1, 57}));

    // Five small notes fill every block; a sixth match is never added.
    auto small = std::make_shared<FakeNotes>();
    // The notes have 29 characters apiece, far below the budget, so the limit of five blocks is
    // what stops the sixth.
    for (int id = 1; id <= 6; ++id) {
        small->notes[id] = noteOf(3, 10);
        small->matches.push_back({id, 1});
    }
    EXPECT_EQ(runUntilComplete(AiPreSearch::run(small, std::nullopt, "q", DateTime())).size(), 5u);
    // No query and no open note: nothing.
    EXPECT_TRUE(runUntilComplete(AiPreSearch::run(small, std::nullopt, "  ", DateTime())).empty());
}

TEST(PreSearchTest, NothingIsAddedUnderTwoHundredLeft) {
    auto notes = std::make_shared<FakeNotes>();
    // Joined, the 14 lines have 2799 characters, too many to take whole. Twelve lines make 12 *
    // 200 - 1 = 2399, and a thirteenth would bring the window to 2599, past the limit of 2400.
    notes->notes[1] = noteOf(14, 200);  // a window cut to 2399
    notes->notes[2] = noteOf(14, 200);
    notes->notes[3] = noteOf(6, 200);  // 1199: whole, leaving 3
    // At 149 characters this note is smaller than the others, so its absence comes from the space
    // left and not from its own size.
    notes->notes[4] = noteOf(1, 150);
    notes->matches = {{1, 1}, {2, 1}, {3, 1}, {4, 1}};
    const auto blocks = runUntilComplete(AiPreSearch::run(notes, std::nullopt, "q", DateTime()));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2].text.size(), 1199u);
    // 6000 - 2399 - 2399 - 1199 = 3 left: the fourth note is not taken.
}

}  // namespace
}  // namespace kestrova::ai
