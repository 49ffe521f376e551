// Condensing a long note or a folder in side generations of the turn's model: a note's lines
// cut into parts, each part condensed, the condensed parts combined group by group until one
// summary is left; or, with a focus, only the facts each part states about it. Also the system
// prompt every small side generation uses (the editor's formatting pass too).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/harness/common/ai_runtime_budget.h"
#include "features/ai/harness/library/ai_note_lines.h"

namespace kestrova::ai {

std::string utilitySystemPrompt(std::string_view task, bool evidence = false);

std::string summaryPartPrompt(const std::string& title, const AiNoteLines& lines,
                              const AiLineWindow& window);
std::string summaryCombinePrompt(const std::string& title, const std::vector<std::string>& parts);
std::vector<std::string> parseExtractedFacts(std::string_view reply);
bool isNoneReply(std::string_view text);

using AiSummaryGenerate =
    std::function<Task<std::string>(std::string system, std::string prompt, int maxOutputTokens)>;
using AiSummaryProgress = std::function<void(std::string)>;

class AiNoteSummarizer {
  public:
    static constexpr int kPartLines = 200;

    AiNoteSummarizer(AiSummaryGenerate generate, AiSummaryLimits limits)
        : generate_(std::move(generate)), limits_(limits) {}

    std::vector<AiLineWindow> partWindows(const AiNoteLines& lines) const;
    Task<std::vector<std::string>> condense(const AiNoteLines& lines, std::string title,
                                            std::optional<int> maxChunks = std::nullopt,
                                            AiSummaryProgress onProgress = nullptr);
    Task<std::string> summarizeNote(const AiNoteLines& lines, AiSummaryProgress onProgress,
                                    std::string title);
    Task<std::vector<std::string>> combine(AiSummaryProgress onProgress,
                                           std::vector<std::string> parts, std::string title);
    Task<std::optional<std::string>> extract(std::string focus, const AiNoteLines& lines,
                                             std::string title,
                                             AiSummaryProgress onProgress = nullptr);

  private:
    AiSummaryGenerate generate_;
    AiSummaryLimits limits_;
};

}  // namespace kestrova::ai
