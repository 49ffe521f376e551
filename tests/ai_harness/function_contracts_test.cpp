// The function set of a turn per tier: which definitions, in which order, as the model sees
// them, their limits, and every call recorded for the trace.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/async/run_until_complete.h"
#include "features/ai/harness/contracts/ai_function_contracts.h"
#include "features/ai/harness/domains/ai_tool_domains.h"

namespace kestrova::ai {
namespace {

// Answers a call with its own name and arguments, so a test can tell from the result alone what
// reached the handler.
class EchoHandlers : public AiTurnToolHandlers {
  public:
    Task<Json> run(std::string name, Json values, AiCallContext) override {
        co_return Json{{"ok", true}, {"result", name + ":" + values.dump()}};
    }
};

// Keeps the registry's order, so a comparison with this list checks the order of the functions as
// well as which ones are there.
std::vector<std::string> names(const AiFunctionSet& set) {
    std::vector<std::string> out;
    for (const auto& d : set.registry->definitions())
        out.push_back(d.name);
    return out;
}

// Turns the definitions into JSON for the golden files. The activity label is written even when
// unset, as "", while example and maxResultCharacters appear only when they have a value, so
// giving a function a limit adds a key to its entry.
Json describe(const AiFunctionSet& set) {
    Json out = Json::array();
    for (const auto& d : set.registry->definitions()) {
        Json entry{{"name", d.name},
                   {"description", d.description},
                   {"parameters", d.parameters},
                   {"activityLabel", d.activityLabel.value_or("")}};
        if (d.example)
            entry["example"] = *d.example;
        if (d.maxResultCharacters)
            entry["maxResultCharacters"] = *d.maxResultCharacters;
        out.push_back(std::move(entry));
    }
    return out;
}

// Compares byte for byte, in binary mode so that line ends are not translated. A golden file that
// can't be opened reads as empty text, so the comparison fails instead of passing unnoticed.
void expectGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(AI_HARNESS_GOLDEN_DIR) + "/" + name;
    // Setting the variable to any value, even an empty one, rewrites the file and returns before
    // the comparison, so such a run checks no golden text.
    if (std::getenv("KESTROVA_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << name;
}

AiTurnFunctionOptions options(AiHarnessTier tier) {
    AiTurnFunctionOptions o;
    o.tier = tier;
    // A fixed date, so nothing built from it can change with the day of the run.
    o.now = DateTime::utcFrom(2026, 12, 17);
    o.runtimeBudget = {8192, 2048, 4, true, 7000};
    return o;
}

TEST(FunctionContractsTest, DefinitionsPerTier) {
    const auto handlers = std::make_shared<EchoHandlers>();
    const auto standard = turnFunctionSet(options(AiHarnessTier::standard), handlers);
    EXPECT_EQ(names(standard), (std::vector<std::string>{"search", "list", "read", "calculate",
                                                         "propose_note", "propose_edit"}));
    expectGolden("contracts_standard.json", describe(standard).dump(2) + "\n");
    EXPECT_EQ(names(turnFunctionSet(options(AiHarnessTier::compact), handlers)),
              (std::vector<std::string>{"calculate"}));

    auto fullOptions = options(AiHarnessTier::full);
    EXPECT_EQ(names(turnFunctionSet(fullOptions, handlers)),
              (std::vector<std::string>{"search", "list", "outline", "read", "update_plan",
                                        "propose_note", "propose_edit", "calculate", "skills_list",
                                        "skill_view", "summarize"}));
    // Switched on after the name check above, so that list has no session_search while the golden
    // file and the lookup below cover it.
    fullOptions.earlierChats = true;
    const auto full = turnFunctionSet(fullOptions, handlers);
    expectGolden("contracts_full.json", describe(full).dump(2) + "\n");
    EXPECT_TRUE(full.registry->isModelBacked("summarize"));
    // This function carries its own limit, apart from the 7000 characters that the turn's budget
    // gives.
    EXPECT_EQ(full.registry->definitionFor("session_search")->maxResultCharacters, 24000);
    EXPECT_FALSE(
        full.registry->definitionFor("calculate")->parameters.contains("additionalProperties"));
    EXPECT_EQ(AiFunctionContracts::skillManage().parameters["additionalProperties"], false);
}

// Unknown arguments are refused before a handler runs, so every schema but the calculator's
// (whose variables are free names) closes its properties.
TEST(FunctionContractsTest, EverySchemaButCalculateRefusesUnknownArguments) {
    auto fullOptions = options(AiHarnessTier::full);
    fullOptions.earlierChats = true;
    // The definitions are held by value, because the set they come from is a temporary that ends
    // with this statement.
    std::vector<AiFunctionDefinition> all =
        turnFunctionSet(fullOptions, std::make_shared<EchoHandlers>()).registry->definitions();
    // These three come from their own functions and are added by hand, so they are held to the
    // same rule as the turn's set.
    all.push_back(foodSearchDefinition());
    all.push_back(foodNutritionDefinition());
    all.push_back(AiFunctionContracts::skillManage());
    for (const auto& d : all) {
        const Json& p = d.parameters;
        EXPECT_EQ(p.value("type", ""), "object") << d.name;
        EXPECT_TRUE(p.contains("properties") && p["properties"].is_object()) << d.name;
        if (d.name == "calculate") {
            EXPECT_FALSE(p.contains("additionalProperties"));
        } else {
            // The fallback is a null Json, which is not equal to false, so a schema that lacks the
            // key fails here too.
            EXPECT_EQ(p.value("additionalProperties", Json()), false) << d.name;
        }
    }
}

TEST(FunctionContractsTest, BudgetsFollowTheRuntimeBudget) {
    auto o = options(AiHarnessTier::standard);
    auto set = turnFunctionSet(o, std::make_shared<EchoHandlers>());
    // This tests that the optional is empty, meaning no limit on rounds. An optional holding 0
    // would count as true and fail.
    EXPECT_FALSE(set.budget->maxToolRounds);
    EXPECT_EQ(set.budget->reviewEveryCalls, 50);
    EXPECT_EQ(set.budget->maxFunctionResultCharacters, 7000);
    EXPECT_EQ(set.budget->contextWindowTokens, 8192);
    o.runtimeBudget.toolsEnabled = false;
    set = turnFunctionSet(o, std::make_shared<EchoHandlers>());
    // With tools off the limits are present and zero, which differs from the empty limit above.
    EXPECT_EQ(set.budget->maxToolRounds, 0);
    EXPECT_EQ(set.budget->maxToolCalls, 0);
}

TEST(FunctionContractsTest, EveryCallIsRecorded) {
    auto o = options(AiHarnessTier::standard);
    std::vector<std::string> trace;
    // The callback holds a reference to trace, so trace is declared before the set and outlives
    // it.
    o.onCall = [&](const std::string& name, const Json& arguments, const Json& result) {
        trace.push_back(name + " " + arguments.dump() + " " + result.dump());
    };
    const auto set = turnFunctionSet(o, std::make_shared<EchoHandlers>());
    runUntilComplete(set.registry->call({"search", Json{{"query", "trip"}}}));
    runUntilComplete(set.registry->call({"calculate", Json{{"expression", "12*3"}}}));
    ASSERT_EQ(trace.size(), 2u);
    // The handler's result is itself a string containing JSON, which is why the inner quotes
    // appear escaped.
    EXPECT_EQ(trace[0],
              R"(search {"query":"trip"} {"ok":true,"result":"search:{\"query\":\"trip\"}"})");
    EXPECT_TRUE(trace[1].starts_with("calculate {\"expression\":\"12*3\"}")) << trace[1];
    // A function the tier leaves out is unknown.
    const auto outline = runUntilComplete(set.registry->call({"outline", Json{{"path", "a"}}}));
    // The unknown name gets an error result without reaching the callback, so the trace still
    // holds the two earlier calls.
    EXPECT_EQ(trace.size(), 2u);
    EXPECT_NE(outline.dump().find("unknown_function"), std::string::npos);
}

}  // namespace
}  // namespace kestrova::ai
