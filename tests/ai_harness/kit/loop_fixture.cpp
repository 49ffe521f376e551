/*
 * Supplies a small tool registry whose results follow directly from the arguments. Two tools
 * answer at once, while the third reports progress and asks the runtime for a generation, which
 * exercises the loop's utility path. Each call builds a new registry, so tests share no state
 * through it.
 */
#include "ai_harness/kit/loop_fixture.h"

namespace kestrova::ai::testing {
namespace {

AiFunctionDefinition define(const char* name, const char* parameters) {
    AiFunctionDefinition definition;
    definition.name = name;
    definition.description = name;
    // The schema must be valid JSON, or parsing throws while the registry is built.
    definition.parameters = Json::parse(parameters);
    return definition;
}

Task<Json> lookup(Json values) {
    Json out = Json::object();
    out["ok"] = true;
    // Echoes the query: "tea" gives "found tea", and a missing query gives "found " with nothing
    // after it.
    out["result"] = "found " + values.value("query", std::string());
    co_return out;
}

Task<Json> pad(Json values) {
    Json out = Json::object();
    out["ok"] = true;
    // The argument sets the length of the result, 10 characters by default, so a test can make
    // results as large as it needs. The size must not be negative, since the cast would turn it
    // into a huge length.
    out["result"] = std::string(static_cast<std::size_t>(values.value("size", 10)), 'p');
    co_return out;
}

// Takes the runtime by value, so this coroutine keeps it alive while the generation is pending.
Task<Json> summarize(Json values, std::shared_ptr<const AiFunctionRuntime> runtime) {
    // Sent before the wait, so the progress message comes ahead of the generation.
    runtime->reportProgress(AiFunctionProgress{"Reading notes…"});
    AiUtilityGenerationRequest request;
    request.system = "system";
    request.prompt = values.value("path", std::string());
    request.maxOutputTokens = 64;
    const AiUtilityGenerationResult generated = co_await runtime->generate(std::move(request));
    Json out = Json::object();
    out["ok"] = true;
    out["result"] = generated.text;
    co_return out;
}

}  // namespace

// The tool that generates text goes in the second list, apart from the two that don't use their
// call context.
std::shared_ptr<const AiFunctionRegistry> loopTestRegistry() {
    return std::make_shared<AiFunctionRegistry>(
        std::vector<AiFunctionEntry>{
            {define("lookup", R"({"type": "object", "properties": {"query": {"type": "string"}}})"),
             [](Json values, AiCallContext) { return lookup(std::move(values)); }},
            {define("pad", R"({"type": "object", "properties": {"size": {"type": "integer"}}})"),
             [](Json values, AiCallContext) { return pad(std::move(values)); }}},
        std::vector<AiFunctionEntry>{
            {define("summarize",
                    R"({"type": "object", "properties": {"path": {"type": "string"}}})"),
             [](Json values, AiCallContext context) {
                 return summarize(std::move(values), context.runtime);
             }}});
}

// The budget is the one part a test chooses; the tool choice is automatic.
std::shared_ptr<const AiFunctionSet> loopTestSet(AiFunctionBudget budget) {
    return std::make_shared<AiFunctionSet>(
        AiFunctionSet{loopTestRegistry(), AiFunctionChoice::automatic, budget, {}});
}

}  // namespace kestrova::ai::testing
