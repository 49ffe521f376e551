/*
 * Binds each function name to a handler and turns a model's call into a JSON result. The
 * constructor fills one definition list and two handler maps, then rejects repeated or malformed
 * names, so later lookups can rely on one definition per name. A call goes through lookup,
 * argument preparation and execution, and the first step that fails answers with an error object
 * instead of throwing.
 */
#include "features/ai/harness/tools/ai_function_registry.h"

#include <stdexcept>
#include <unordered_set>

namespace kestrova::ai {
namespace {

// The size test comes first, so name[0] is read only when it exists. "read_2" passes; "a",
// "_read", "2nd" and "Read" fail.
bool validName(const std::string& name) {
    if (name.size() < 2 || name.size() > 64 || name[0] < 'a' || name[0] > 'z') {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

Json failure(const std::string& code, bool recoverable, const std::string& error) {
    Json out = Json::object();
    out["ok"] = false;
    out["code"] = code;
    out["recoverable"] = recoverable;
    out["error"] = error;
    return out;
}

}  // namespace

AiFunctionRegistry::AiFunctionRegistry(std::vector<AiFunctionEntry> functions,
                                       std::vector<AiFunctionEntry> modelBacked) {
    for (auto& [definition, handler] : functions) {
        // The list an entry arrives in decides this flag, overriding whatever the caller set.
        definition.modelBacked = false;
        definitions_.push_back(definition);
        // emplace keeps the first handler for a repeated name, but definitions_ has already
        // received both entries, which is how the check below notices the repeat.
        handlers_.emplace(definition.name, std::move(handler));
    }
    for (auto& [definition, handler] : modelBacked) {
        definition.modelBacked = true;
        definitions_.push_back(definition);
        modelBackedHandlers_.emplace(definition.name, std::move(handler));
    }
    std::unordered_set<std::string> names;
    for (const auto& definition : definitions_) {
        names.insert(definition.name);
    }
    // Covers a name shared between the two lists as well: three definitions with two distinct
    // names give 2 < 3 and throw.
    if (names.size() < definitions_.size()) {
        throw std::invalid_argument("AI function names must be unique.");
    }
    for (const auto& definition : definitions_) {
        if (!validName(definition.name)) {
            // The replace handler matters because a rejected name may hold invalid UTF-8, on which
            // a strict dump would throw its own type_error instead of this exception.
            throw std::invalid_argument(
                "AI function names must use lower_snake_case. (functions: " +
                Json(definition.name).dump(-1, ' ', false, Json::error_handler_t::replace) + ")");
        }
    }
}

// The pointer leads into definitions_, so it must not outlive the registry.
const AiFunctionDefinition* AiFunctionRegistry::definitionFor(const std::string& name) const {
    for (const auto& definition : definitions_) {
        if (definition.name == name) {
            return &definition;
        }
    }
    return nullptr;
}

bool AiFunctionRegistry::isModelBacked(const std::string& name) const {
    return modelBackedHandlers_.contains(name);
}

Json AiFunctionRegistry::unknownFunction(const std::string& name) const {
    Json out = failure("unknown_function", true, "Function \"" + name + "\" is not allowed.");
    Json names = Json::array();
    for (const auto& definition : definitions_) {
        names.push_back(definition.name);
    }
    out["available_functions"] = std::move(names);
    return out;
}

Task<Json> AiFunctionRegistry::execute(AiFunctionDefinition definition,
                                       AiPreparedArguments prepared, AiCallContext context) const {
    const std::string name = definition.name;
    Json values = std::move(prepared.values);
    if (const auto found = modelBackedHandlers_.find(name); found != modelBackedHandlers_.end()) {
        if (!context.runtime) {
            co_return failure(
                "function_unavailable", false,
                name + " cannot run on this model. Use the other read tools instead.");
        }
        // The copy lives in the coroutine frame, so the callable and its captures last until the
        // awaited task finishes, without depending on the map entry.
        const AiFunctionHandler handler = found->second;
        co_return co_await handler(std::move(values), std::move(context));
    }
    if (const auto found = handlers_.find(name); found != handlers_.end()) {
        const AiFunctionHandler handler = found->second;
        co_return co_await handler(std::move(values), std::move(context));
    }
    co_return unknownFunction(name);
}

Task<Json> AiFunctionRegistry::call(AiFunctionCall call, CancellationToken cancellation) const {
    const AiFunctionDefinition* definition = definitionFor(call.name);
    if (!definition) {
        co_return unknownFunction(call.name);
    }
    AiPreparedArguments prepared = prepareArguments(*definition, call.arguments);
    if (!prepared.errors.empty()) {
        co_return invalidArguments(*definition, prepared);
    }
    // runtime stays null here, so a model-backed function reached this way answers
    // "function_unavailable".
    AiCallContext context;
    context.cancellation = std::move(cancellation);
    co_return co_await execute(*definition, std::move(prepared), std::move(context));
}

// Matches byte for byte and removes one occurrence at most: "Done. Bye" with left-out text " Bye"
// becomes "Done.".
std::string withdrawLeftOutText(const AiToolActivity& activity, std::string replyText) {
    if (activity.leftOutText && !activity.leftOutText->empty() &&
        replyText.ends_with(*activity.leftOutText)) {
        replyText.resize(replyText.size() - activity.leftOutText->size());
    }
    return replyText;
}

}  // namespace kestrova::ai
