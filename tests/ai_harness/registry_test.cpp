// Function registry: name rules, schema-driven argument conversion with its notes, validation
// messages, the shared failure results, the left-out text, and the memory function definition.
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "features/ai/harness/domains/ai_tool_domains.h"
#include "features/ai/harness/tools/ai_function_registry.h"
#include "features/ai/harness/tools/ai_memory_tools.h"

namespace kestrova::ai {
namespace {

// Builds small function definitions from JSON schemas and checks how the registry and its helpers
// treat calls to them. prepareArguments() converts values by the schema and returns them with
// notes and errors; invalidArguments() turns those errors into a result for the model, and
// registry.call() prepares the arguments before it runs the handler. The echo handler returns the
// values it received, which makes that conversion visible from outside. Many checks compare dumped
// JSON, so key order is part of what they fix.
Json parse(const char* text) {
    return Json::parse(text);
}

AiFunctionDefinition definition(const char* name, const char* parameters) {
    AiFunctionDefinition d;
    d.name = name;
    d.description = "test";
    d.parameters = parse(parameters);
    return d;
}

// "path" is the only required argument, and additionalProperties is false so that an unknown name
// becomes an error.
AiFunctionDefinition readDefinition() {
    return definition("read", R"({"type": "object", "properties": {"path": {"type": "string"},
        "from_line": {"type": "integer"}, "to_line": {"type": "integer"}},
        "required": ["path"], "additionalProperties": false})");
}

// Needs no context and cannot fail, so a result without "values" means that the handler was not
// reached.
AiFunctionHandler echo() {
    return [](Json values, AiCallContext) -> Task<Json> {
        Json out = Json::object();
        out["ok"] = true;
        out["values"] = std::move(values);
        co_return out;
    };
}

TEST(AiFunctionRegistryTest, NamesMustBeUniqueAndLowerSnakeCase) {
    EXPECT_THROW(
        {
            try {
                AiFunctionRegistry({{readDefinition(), echo()}, {readDefinition(), echo()}});
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "AI function names must be unique.");
                // Thrown again so that EXPECT_THROW still sees the exception after its message has
                // been checked.
                throw;
            }
        },
        std::invalid_argument);
    // One name for each rule: capitals, a single letter, 65 characters, a leading digit and a
    // hyphen.
    for (const std::string& name :
         std::vector<std::string>{"Read", "r", std::string(65, 'a'), "9lives", "a-b"}) {
        AiFunctionDefinition d = readDefinition();
        d.name = name;
        try {
            AiFunctionRegistry registry({{d, echo()}});
            ADD_FAILURE() << name;
        } catch (const std::invalid_argument& e) {
            // Only the start of the message is fixed; the rest may vary.
            EXPECT_TRUE(
                std::string(e.what()).starts_with("AI function names must use lower_snake_case."))
                << name;
        }
    }
    // 64 characters is the longest name accepted, one less than the refused name above.
    AiFunctionDefinition longest = readDefinition();
    longest.name = std::string(64, 'a');
    EXPECT_NO_THROW(AiFunctionRegistry({{longest, echo()}}));
}

TEST(AiFunctionRegistryTest, ConvertsArgumentsByTheirSchemaAndNotesEachConversion) {
    struct Case {
        const char* arguments;
        const char* values;
        std::vector<std::string> conversions;
        std::vector<std::string> errors;
    };
    // A conversion must lose nothing: "12", 12.0 and " 0x1F " become 12, 12 and 31, each with a
    // note that shows the original as it was written, while "12.5" stays a string and gives an
    // error. Null counts as missing for a required argument but is accepted for an optional one.
    // When several things are wrong, all are reported, missing arguments before unknown ones.
    const std::vector<Case> cases = {
        {R"({"path": "Plans", "from_line": "12"})",
         R"({"path": "Plans", "from_line": 12})",
         {"from_line: \"12\" → 12"},
         {}},
        {R"({"path": "Plans", "from_line": 12.0})",
         R"({"path": "Plans", "from_line": 12})",
         {"from_line: 12.0 → 12"},
         {}},
        {R"({"path": "Plans", "from_line": " 0x1F "})",
         R"({"path": "Plans", "from_line": 31})",
         {"from_line: \" 0x1F \" → 31"},
         {}},
        {R"({"path": "Plans", "from_line": "12.5"})",
         R"({"path": "Plans", "from_line": "12.5"})",
         {},
         {"Argument \"from_line\" must be integer."}},
        {R"({"line": 4})",
         R"({"line": 4})",
         {},
         {"Missing required argument \"path\".", "Unknown argument \"line\"."}},
        {R"({"path": null, "from_line": null})",
         R"({"path": null, "from_line": null})",
         {},
         {"Missing required argument \"path\"."}},
        {R"({"path": 7})", R"({"path": "7"})", {"path: 7 → \"7\""}, {}},
        {R"({"path": ["a"]})", R"({"path": ["a"]})", {}, {"Argument \"path\" must be string."}},
    };
    const AiFunctionDefinition read = readDefinition();
    for (const Case& c : cases) {
        const AiPreparedArguments prepared = prepareArguments(read, parse(c.arguments));
        // The library treats 12 and 12.0 as equal, so for that case the note checked next is what
        // proves the conversion.
        EXPECT_EQ(prepared.values, parse(c.values)) << c.arguments;
        EXPECT_EQ(prepared.conversions, c.conversions) << c.arguments;
        EXPECT_EQ(prepared.errors, c.errors) << c.arguments;
    }
}

TEST(AiFunctionRegistryTest, MatchesEnumsBooleansListsAndStructuredText) {
    const AiFunctionDefinition d = definition("session_search", R"({"type": "object",
        "properties": {"sort": {"type": "string", "enum": ["newest", "oldest"]},
        "recursive": {"type": "boolean"}, "tags": {"type": "array", "items": {"type": "string"}},
        "ids": {"type": "array", "items": {"type": "integer"}},
        "variables": {"type": "object"}, "count": {"type": "number"}, "label": {"type": "string"}}})");
    struct Case {
        const char* arguments;
        const char* values;
        std::vector<std::string> errors;
    };
    // Enum and boolean texts match without regard to case, and enum values take the schema's
    // spelling. A text for a list is split at commas or wrapped as one item, but one that opens
    // with a bracket must read as a literal: "[unreadable" is an error, not a tag. In "[1, '2',
    // None]" the "2" is converted and the None becomes null, which then fails the item check, so
    // values may be partly converted when there are errors.
    const std::vector<Case> cases = {
        {R"({"sort": " Newest "})", R"({"sort": "newest"})", {}},
        {R"({"sort": "latest"})",
         R"({"sort": "latest"})",
         {"Argument \"sort\" must be one of newest, oldest."}},
        {R"({"recursive": "TRUE"})", R"({"recursive": true})", {}},
        {R"({"recursive": "yes"})",
         R"({"recursive": "yes"})",
         {"Argument \"recursive\" must be boolean."}},
        {R"({"tags": "a, b ,c"})", R"({"tags": ["a", "b", "c"]})", {}},
        {R"({"tags": "garden"})", R"({"tags": ["garden"]})", {}},
        {R"({"tags": "[unreadable"})",
         R"({"tags": "[unreadable"})",
         {"Argument \"tags\" must be array."}},
        {R"({"ids": "[1, '2', None]"})",
         R"({"ids": [1, 2, null]})",
         {"Every item in \"ids\" must be integer."}},
        {R"({"ids": "7"})", R"({"ids": [7]})", {}},
        {R"({"variables": "{'price': 12.5, 'n': True}"})",
         R"({"variables": {"price": 12.5, "n": true}})",
         {}},
        {R"({"variables": "{not readable"})",
         R"({"variables": "{not readable"})",
         {"Argument \"variables\" must be object."}},
        {R"({"count": "2.5"})", R"({"count": 2.5})", {}},
        {R"({"label": 12})", R"({"label": "12"})", {}},
        {R"({"label": 1.5})", R"({"label": "1.5"})", {}},
    };
    for (const Case& c : cases) {
        const AiPreparedArguments prepared = prepareArguments(d, parse(c.arguments));
        // Comparing the dumps tells 2 from 2.0 and also checks key order, which == on numbers
        // would let through.
        EXPECT_EQ(prepared.values.dump(), parse(c.values).dump()) << c.arguments;
        EXPECT_EQ(prepared.errors, c.errors) << c.arguments;
    }
}

TEST(AiFunctionRegistryTest, FailureResultsHaveTheirShapeAndKeyOrder) {
    AiFunctionDefinition calculate = calculateDefinition();
    AiFunctionDefinition summarize = definition("summarize", R"({"type": "object"})");
    // The second list holds the model-backed functions. They come after the plain ones in
    // definitions(), and the registry marks them itself, as definition() leaves that flag alone.
    const AiFunctionRegistry registry({{readDefinition(), echo()}, {calculate, echo()}},
                                      {{summarize, echo()}});
    EXPECT_EQ(registry.definitions().size(), 3U);
    EXPECT_TRUE(registry.definitions()[2].modelBacked);
    EXPECT_TRUE(registry.isModelBacked("summarize"));

    // The available functions are named in registry order, model-backed ones included, so that the
    // model can choose another.
    EXPECT_EQ(registry.unknownFunction("delete").dump(),
              R"({"ok":false,"code":"unknown_function","recoverable":true,)"
              R"("error":"Function \"delete\" is not allowed.",)"
              R"("available_functions":["read","calculate","summarize"]})");

    // The allowed arguments come from the schema's properties. "read" has no example, so its
    // result has no example key, unlike that of "calculate" below.
    const Json invalidRead = invalidArguments(*registry.definitionFor("read"),
                                              prepareArguments(readDefinition(), parse("{}")));
    EXPECT_EQ(
        invalidRead.dump(),
        R"({"ok":false,"code":"invalid_arguments","recoverable":true,)"
        R"("error":"Invalid function arguments. Correct the call and try again.",)"
        R"("details":["Missing required argument \"path\"."],)"
        R"("allowed_arguments":{"path":"string","from_line":"integer","to_line":"integer"}})");
    const Json invalidCalculate =
        invalidArguments(calculate, prepareArguments(calculate, parse("{}")));
    EXPECT_EQ(invalidCalculate["example"]["expression"], "subtotal * (1 + vat)");
    EXPECT_TRUE(invalidCalculate.contains("example_note"));

    // This is the one failure here that is not recoverable: no corrected arguments would help, so
    // the text points to other tools. The echo handler does not run.
    const Json unavailable = runUntilComplete(registry.call(AiFunctionCall{"summarize", {}, {}}));
    EXPECT_EQ(
        unavailable.dump(),
        R"({"ok":false,"code":"function_unavailable","recoverable":false,)"
        R"("error":"summarize cannot run on this model. Use the other read tools instead."})");
    const Json ran = runUntilComplete(
        registry.call(AiFunctionCall{"read", parse(R"({"path": "P", "from_line": "3"})"), {}}));
    // The call passed the text "3"; the handler sees the number.
    EXPECT_EQ(ran["values"]["from_line"], 3);
}

TEST(AiFunctionRegistryTest, WithdrawsLeftOutTextOnlyFromTheEnd) {
    AiToolActivity activity;
    activity.leftOutText = "Let me check.";
    // Only the text itself is cut, so the space before it stays.
    EXPECT_EQ(withdrawLeftOutText(activity, "Hello. Let me check."), "Hello. ");
    // The same words at the start belong to an answer that went on, and must be kept.
    EXPECT_EQ(withdrawLeftOutText(activity, "Let me check. Done."), "Let me check. Done.");
    // An empty left-out text must leave the answer whole.
    activity.leftOutText = "";
    EXPECT_EQ(withdrawLeftOutText(activity, "Hello"), "Hello");
}

TEST(AiMemoryToolsTest, DefinitionFollowsTheWritableTargets) {
    using enum AiMemoryTarget;
    // The targets are passed as user, memory but listed as memory, user, so the schema does not
    // follow the order written here.
    const AiFunctionDefinition ordinary = AiMemoryTools::definition({user, memory});
    EXPECT_EQ(ordinary.parameters["properties"]["target"]["enum"].dump(), R"(["memory","user"])");
    EXPECT_TRUE(ordinary.description.starts_with("Save a lasting fact"));
    EXPECT_EQ((*ordinary.example)["target"], "user");
    EXPECT_EQ(ordinary.activityLabel, "Updating memory…");
    // The start and the end of the schema are fixed separately, which leaves the properties
    // between them free to change.
    EXPECT_TRUE(
        ordinary.parameters.dump().starts_with(R"({"type":"object","properties":{"action")"));
    EXPECT_TRUE(ordinary.parameters.dump().ends_with(
        R"("required":["target"],"additionalProperties":false})"));

    // With only the sensitive target, the description and the example change too, so the model is
    // not shown a target that it may not write.
    const AiFunctionDefinition secret = AiMemoryTools::definition({sensitive});
    EXPECT_EQ(secret.parameters["properties"]["target"]["enum"].dump(), R"(["sensitive"])");
    EXPECT_TRUE(secret.description.starts_with("This chat is sensitive"));
    EXPECT_EQ((*secret.example)["target"], "sensitive");
    // With no writable target there is no memory function at all, rather than one with an empty
    // enum.
    EXPECT_TRUE(AiMemoryTools::functions({}, echo()).empty());

    EXPECT_EQ(prepareArguments(ordinary, parse(R"({"target": "Memory"})")).values["target"],
              "memory");
    // Only "target" is required by the schema, so an "action" alone gives this single error.
    EXPECT_EQ(prepareArguments(ordinary, parse(R"({"action": "add"})")).errors,
              std::vector<std::string>{"Missing required argument \"target\"."});
}

}  // namespace
}  // namespace kestrova::ai
