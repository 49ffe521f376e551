// The background review turn: a second, invisible model turn over a finished reply that may
// save memory and skills through its functions and reports what it changed.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "features/ai/harness/review/ai_review.h"
#include "features/ai/harness/run/ai_harness.h"
#include "features/ai/harness/tools/ai_memory_tools.h"

namespace kestrova::ai {

struct AiReviewOutcome {
    std::vector<std::string> changes;
    std::vector<std::string> details;
    bool empty() const { return changes.empty() && details.empty(); }
};

struct AiReviewDependencies {
    std::shared_ptr<AiTurnGenerationPipeline> pipeline;
    std::shared_ptr<AiHarnessNotes> notes;
    std::shared_ptr<AiHarnessMemorySource> memory;
    std::shared_ptr<AiHarnessSkillSource> skills;
    // Runs skills_list, skill_view and skill_manage.
    std::shared_ptr<AiTurnToolHandlers> skillHandlers;
    // The memory's own handler and the targets this chat may write.
    AiFunctionHandler memoryHandler;
    std::set<AiMemoryTarget> writableMemory;
    bool foodNutrition = false;
};

// The functions a review offers, reporting each change to `log`.
std::shared_ptr<const AiFunctionRegistry> reviewRegistry(const AiReviewPlan& plan,
                                                         const AiReviewDependencies& deps,
                                                         std::shared_ptr<AiReviewChangeLog> log);

// Returns the empty outcome at once when the plan reviews nothing; every event of the review's
// generation is dropped.
Task<AiReviewOutcome> runReview(AiReviewDependencies deps, AiHarnessTurn turn, std::string reply,
                                AiReviewPlan plan, AiTurnTrace turnTrace);

}  // namespace kestrova::ai
