// One AI turn from a prepared AiHarnessTurn to the reply's events: it gathers the note index,
// memory and skills, builds the tier's system instruction and prompt, assembles the function
// set, answers plain arithmetic itself, checks in the smaller tiers whether notes are needed and
// searches them first, saves a snapshot before generating, and relays the pipeline's events.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "features/ai/harness/common/ai_harness_turn.h"
#include "features/ai/harness/common/ai_turn_decisions.h"
#include "features/ai/harness/contracts/ai_function_contracts.h"
#include "features/ai/harness/run/ai_harness_checkpoint.h"
#include "features/ai/harness/run/ai_harness_steps.h"
#include "features/ai/harness/run/ai_next_steps.h"
#include "features/ai/harness/run/ai_pre_search.h"
#include "features/ai/harness/run/ai_turn_generation_pipeline.h"

namespace kestrova::ai {

// The note index of a turn as the harness reads it.
struct AiHarnessIndex {
    std::map<std::int64_t, std::string> notePaths;
    std::map<std::int64_t, std::string> folderNames;
    AiFolderOutline outline;
};

// What the harness needs of the note library beyond the pre-search.
class AiHarnessNotes : public AiPreSearchSource {
  public:
    virtual Task<AiHarnessIndex> loadIndex() = 0;
    // The open notes' text for the prompt (reading them does not count them as read).
    virtual Task<std::string> openNotesText(std::vector<std::int64_t> noteIds) = 0;
    virtual Json registryJson() const = 0;
    virtual Json libraryJson() const = 0;
    // The notes worth reading next after the lookups so far, and the notes the newest search
    // returned; the full tier appends the offers to search and read results.
    virtual std::vector<AiNextStep> nextSteps() const { return {}; }
    virtual std::set<std::string> newestSearchPaths() const { return {}; }
    // A resumed turn continues with the saved numbering, index and note lines.
    virtual void restoreSaved(const Json& /*registry*/, const Json& /*library*/) {}
    // Takes over the source numbers an earlier reply cited, from its provider-state JSON; false
    // when that state holds no citation record, so the caller looks at an older reply.
    virtual bool restoreEarlierCitations(std::string_view /*providerState*/) { return false; }
    // The final reply with its source citations turned into note markers.
    virtual std::string resolveCitations(std::string text) const { return text; }
};

struct AiHarnessMemory {
    std::string compactBlock;  // tagged, for the compact and standard tiers
    std::string promptText;    // for the full tier
    Json json = Json::object();
};

class AiHarnessMemorySource {
  public:
    virtual ~AiHarnessMemorySource() = default;
    virtual Task<AiHarnessMemory> snapshot(std::optional<std::string> conversationId) = 0;
};

class AiHarnessSkillSource {
  public:
    virtual ~AiHarnessSkillSource() = default;
    virtual Task<std::vector<AiHarnessSteps::CatalogueSkill>> loadSkills() = 0;
};

struct AiHarnessDependencies {
    std::shared_ptr<AiTurnGenerationPipeline> pipeline;
    std::shared_ptr<AiHarnessNotes> notes;
    std::shared_ptr<AiHarnessMemorySource> memory;
    std::shared_ptr<AiHarnessSkillSource> skills;
    std::shared_ptr<AiTurnToolHandlers> toolHandlers;
    std::shared_ptr<nutrition::AiNutritionTools> nutrition;
    bool foodNutrition = false;
    bool earlierChats = false;
    bool readsMemory = true;
};

using AiHarnessPreparedCallback = std::function<Task<void>(AiHarnessCheckpoint)>;
using AiHarnessBoundaryCallback = std::function<Task<void>(AiHarnessCheckpoint, Json)>;

class AiHarness : public std::enable_shared_from_this<AiHarness> {
  public:
    explicit AiHarness(AiHarnessDependencies dependencies);

    // Starts when listened to. Errors (the index, changed tools on resume, the pipeline, the
    // callbacks) end the stream.
    Stream<LocalAiStreamEvent> run(AiHarnessTurn turn, AiHarnessBoundaryCallback onBoundary,
                                   AiHarnessPreparedCallback onPrepared,
                                   std::optional<AiHarnessCheckpoint> checkpoint = std::nullopt,
                                   std::optional<Json> resumeState = std::nullopt);

    // Throws AiHarnessStateError before preparation.
    AiHarnessCheckpoint snapshot() const;
    std::string finishText(std::string_view rawReply, std::string_view prompt) const;

    const AiTurnTrace& trace() const { return prepared_.trace; }
    const std::vector<std::string>& loadedSkills() const { return prepared_.loadedSkills; }
    const std::vector<std::string>& timingLines() const { return timingLines_; }

  private:
    struct Run;
    struct TurnInputs;
    Task<void> main(std::shared_ptr<Run> run);
    // The turn's steps in order, each below in its own function.
    Task<void> steps(std::shared_ptr<Run> run);
    void resetOrRestore(const TurnInputs& in);
    Task<void> loadSkillsMemoryAndIndex(std::shared_ptr<Run> run, TurnInputs& in);
    void restoreEarlierCitations(const AiHarnessTurn& turn);
    void readTurnContext(const AiHarnessTurn& turn, TurnInputs& in) const;
    void pickSkills(Run& run, TurnInputs& in);
    std::string requestText(const AiHarnessTurn& turn, const TurnInputs& in);
    std::shared_ptr<AiTurnDecisions> decisionProtocol(const AiHarnessTurn& turn,
                                                      const TurnInputs& in);
    void buildFunctionSet(Run& run, TurnInputs& in);
    Task<void> checkNotesAndPreSearch(std::shared_ptr<Run> run, TurnInputs& in);
    Task<void> readOpenNotes(std::shared_ptr<Run> run, TurnInputs& in);
    void preparePrompts(const AiHarnessTurn& turn, const TurnInputs& in);
    Task<void> answerDirectly(std::shared_ptr<Run> run, const TurnInputs& in);
    Task<void> generate(std::shared_ptr<Run> run, const TurnInputs& in);
    void markLoaded(const std::string& name);

    AiHarnessDependencies deps_;
    AiHarnessPreparedState prepared_;
    std::optional<AiHarnessIndex> index_;
    std::vector<std::string> timingLines_;
};

}  // namespace kestrova::ai
