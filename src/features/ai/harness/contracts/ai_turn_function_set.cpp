/*
 * Assembles the functions of one turn and binds each definition to a handler. turnFunctionSet
 * gathers plain and model-backed entries, cuts both lists down to the tier, wraps every handler
 * that remains, and moves the result into a constant registry. A call then runs through recorded
 * to the bound handler, which for most functions forwards to AiTurnToolHandlers::run under the
 * function's name; the calculator and nutrition entries bring handlers of their own.
 */
#include <algorithm>
#include <utility>

#include "features/ai/harness/contracts/ai_function_contracts.h"
#include "features/ai/harness/domains/ai_tool_domains.h"

namespace kestrova::ai {
namespace {

namespace C = AiFunctionContracts;
using Recorder = std::function<void(const std::string&, const Json&, const Json&)>;

// Everything is taken by value because the coroutine may be suspended after its caller has
// returned, and references could then dangle.
Task<Json> recorded(AiFunctionHandler handler, std::string name, Recorder onCall, Json values,
                    AiCallContext context) {
    // Copied before the handler takes the values, so that onCall still sees the arguments. If the
    // await throws, onCall is not reached.
    Json arguments = values;
    Json result = co_await handler(std::move(values), std::move(context));
    if (onCall)
        onCall(name, arguments, result);
    co_return result;
}

// Each forwarder shares ownership of the handlers, so they live as long as any entry that uses
// them. The pointer is not checked and must not be null when a call arrives.
AiFunctionHandler toHandlers(std::shared_ptr<AiTurnToolHandlers> handlers, std::string name) {
    return [handlers = std::move(handlers), name = std::move(name)](Json values,
                                                                    AiCallContext context) {
        return handlers->run(name, std::move(values), std::move(context));
    };
}

}  // namespace

AiFunctionBudget functionBudgetFor(const AiRuntimeBudget& budget) {
    AiFunctionBudget b;
    // Tools switched off means zero rounds and zero calls; otherwise both limits keep the defaults
    // of AiFunctionBudget.
    if (!budget.toolsEnabled) {
        b.maxToolRounds = 0;
        b.maxToolCalls = 0;
    }
    b.reviewEveryCalls = 50;
    b.maxFunctionResultCharacters = budget.maxFunctionResultCharacters;
    b.contextWindowTokens = budget.contextTokens;
    b.baseTokens = 0;
    b.outputReserveTokens = 0;
    b.compactAtFraction = 0.85;
    return b;
}

std::optional<std::vector<std::string>> allowedFunctions(AiHarnessTier tier) {
    switch (tier) {
        case AiHarnessTier::compact:
            return std::vector<std::string>{"calculate"};
        case AiHarnessTier::standard:
            return std::vector<std::string>{"search",    "list",         "read",
                                            "calculate", "propose_note", "propose_edit"};
        case AiHarnessTier::full:
            break;
    }
    return std::nullopt;
}

AiFunctionSet turnFunctionSet(const AiTurnFunctionOptions& options,
                              std::shared_ptr<AiTurnToolHandlers> handlers,
                              std::shared_ptr<nutrition::AiNutritionTools> nutrition) {
    const bool full = options.tier == AiHarnessTier::full;
    std::vector<AiFunctionEntry> plain;
    for (auto d : {C::search(options.tier == AiHarnessTier::standard), C::list(), C::outline(),
                   C::read(), C::updatePlan(), C::proposeNote(), C::proposeEdit()}) {
        // Made before the definition is moved into the entry, because it needs the name.
        auto handler = toHandlers(handlers, d.name);
        plain.emplace_back(std::move(d), std::move(handler));
    }
    for (auto& entry : calculateFunctions(options.now))
        plain.push_back(std::move(entry));
    if (full) {
        for (auto& e : nutritionFunctions(nutrition, options.nutritionDomain && nutrition)) {
            plain.push_back(std::move(e));
        }
        std::vector<AiFunctionDefinition> more;
        if (options.earlierChats)
            more.push_back(C::sessionSearch());
        more.push_back(C::skillsList());
        more.push_back(C::skillView());
        for (auto& d : more) {
            auto handler = toHandlers(handlers, d.name);
            plain.emplace_back(std::move(d), std::move(handler));
        }
    }
    std::vector<AiFunctionEntry> modelBacked;
    modelBacked.emplace_back(C::summarize(), toHandlers(handlers, "summarize"));

    // Names from the tier list that an entry list lacks are passed over. In the standard tier
    // "summarize" is not in the list, so the model-backed entries end up empty, while the full
    // tier has no list and keeps everything.
    const auto allowed = allowedFunctions(options.tier);
    const auto keep = [&](std::vector<AiFunctionEntry>& entries) {
        // A restricted tier offers its functions in the order of its list.
        if (allowed) {
            std::vector<AiFunctionEntry> ordered;
            for (const auto& name : *allowed) {
                for (auto& entry : entries) {
                    if (entry.first.name == name)
                        ordered.push_back(std::move(entry));
                }
            }
            entries = std::move(ordered);
        }
        std::vector<AiFunctionEntry> kept;
        for (auto& [definition, handler] : entries) {
            // The name is copied here because the definition is moved away just below.
            auto wrapped = [handler = std::move(handler), name = definition.name,
                            onCall = options.onCall](Json values, AiCallContext context) {
                return recorded(handler, name, onCall, std::move(values), std::move(context));
            };
            kept.emplace_back(std::move(definition), std::move(wrapped));
        }
        return kept;
    };
    auto registry = std::make_shared<const AiFunctionRegistry>(keep(plain), keep(modelBacked));
    return AiFunctionSet{std::move(registry),
                         AiFunctionChoice::automatic,
                         functionBudgetFor(options.runtimeBudget),
                         {}};
}

}  // namespace kestrova::ai
