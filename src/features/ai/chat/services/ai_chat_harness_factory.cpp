/*
 * Assembles what one reply's harness works with. A single note library, with its evidence
 * registry, serves both the note tools and the citation callback, while skills and memory are
 * picked by the request's sensitive side. Skill calls reach AiChatSkillHandlers through the note
 * handlers' options, and a service that is not set leaves its part out.
 */
#include "features/ai/chat/services/ai_chat_harness_factory.h"

#include "features/ai/chat/services/ai_chat_harness_sources.h"
#include "features/ai/harness/skills/ai_skill_tools.h"
#include "features/ai/harness/tools/ai_note_tool_handlers.h"

namespace kestrova::ai {

AiChatSkillHandlers::AiChatSkillHandlers(std::shared_ptr<AiSkillLibrary> library)
    : functions_(AiSkillTools::functions(std::move(library))) {}

Task<Json> AiChatSkillHandlers::run(std::string name, Json values, AiCallContext context) {
    // The first entry with the name handles the call. Its arguments can be moved because the
    // branch returns at once.
    for (const auto& [definition, handler] : functions_) {
        if (definition.name == name) {
            auto pending = handler(std::move(values), std::move(context));
            co_return co_await std::move(pending);
        }
    }
    // An unknown name is answered with an ok=false result instead of an exception, so the caller
    // gets an ordinary reply that names the function.
    Json refused = Json::object();
    refused["ok"] = false;
    refused["error"] = "The function " + name + " is not available in this chat.";
    co_return refused;
}

AiChatHarnessParts chatHarnessParts(const AiChatHarnessServices& services,
                                    AiChatHarnessRequest request) {
    auto registry = std::make_shared<AiEvidenceRegistry>();
    AiDatabaseNoteSourceOptions sourceOptions;
    sourceOptions.database = services.database;
    sourceOptions.includeArchived = request.includeArchivedThoughts;
    sourceOptions.includeSensitive = request.includesSensitive;
    sourceOptions.loadThought = services.loadThought;
    sourceOptions.searchService = services.searchService;
    auto library = std::make_shared<AiNoteLibrary>(
        std::make_shared<AiDatabaseNoteSource>(std::move(sourceOptions)), registry);

    // May be null, either because no skill service is set or because it returned none. The skill
    // handlers and the skill source below are then both left unset.
    std::shared_ptr<AiSkillLibrary> skills =
        services.skills ? services.skills(request.sensitiveSide) : nullptr;
    AiNoteToolOptions toolOptions;
    toolOptions.library = library;
    // The time is read once here, when the parts are built.
    toolOptions.now = services.now ? services.now() : DateTime::now();
    toolOptions.focusedSearch = request.tier == AiHarnessTier::standard;
    toolOptions.maxFunctionResultCharacters = request.maxFunctionResultCharacters;
    toolOptions.onPlan = std::move(request.onPlan);
    toolOptions.summaryLimits = request.summaryLimits;
    toolOptions.sessions = std::make_shared<AiDatabaseSessionSource>(
        services.database, request.conversationId, request.includesSensitive);
    toolOptions.onDraft = std::move(request.onDraft);
    toolOptions.onEdit = std::move(request.onEdit);
    std::shared_ptr<AiChatSkillHandlers> skillHandlers =
        skills ? std::make_shared<AiChatSkillHandlers>(skills) : nullptr;
    toolOptions.others = skillHandlers;
    auto handlers = std::make_shared<AiNoteToolHandlers>(std::move(toolOptions));

    AiChatHarnessParts parts;
    parts.skillHandlers = skillHandlers;
    // Notes and tool handlers are the same object, so both work on one library and one set of
    // options.
    parts.dependencies.notes = handlers;
    parts.dependencies.toolHandlers = handlers;
    if (services.memory) {
        parts.agentMemory = services.memory(request.sensitiveSide);
        parts.dependencies.memory = std::make_shared<AiChatMemorySource>(parts.agentMemory);
    }
    if (skills) {
        parts.dependencies.skills = std::make_shared<AiChatSkillSource>(skills);
    }
    parts.dependencies.foodNutrition = services.foodNutrition && services.foodNutrition();
    parts.dependencies.earlierChats = true;
    parts.dependencies.readsMemory = request.readsMemory;
    // Keys as the final text cites the notes: the index's citation key of each source.
    parts.citeProviderState = [library](std::optional<std::string> providerState) {
        // The callback holds the library by shared pointer, so it can run after this function has
        // returned. Without a registry the provider state passes through unchanged.
        const auto& registry = library->registry();
        if (!registry) {
            return providerState;
        }
        // The index is looked up when the callback runs, not when it is created. If none is loaded
        // then, a note is cited by its plain id, such as "42".
        const auto index = library->loadedIndex();
        return registry->withCitationRecord(providerState, [index](std::int64_t id) {
            return index ? index->citationKey(id) : std::to_string(id);
        });
    };
    return parts;
}

}  // namespace kestrova::ai
