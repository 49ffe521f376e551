// The summarize function: a note condensed (or its facts about a focus copied out), or the
// twelve most recently edited notes of a folder condensed one part each, in side generations
// through the call's runtime.
#pragma once

#include <memory>

#include "features/ai/harness/library/ai_note_library.h"
#include "features/ai/harness/steps/ai_note_summarizer.h"
#include "features/ai/harness/tools/ai_function_runtime.h"

namespace kestrova::ai {

inline constexpr int kFolderSummaryNotes = 12;

// A result map; a failed side generation fails the call.
Task<Json> summarizeFunction(std::shared_ptr<AiNoteLibrary> library, AiSummaryLimits limits,
                             Json values, std::shared_ptr<const AiFunctionRuntime> runtime);

}  // namespace kestrova::ai
