// Finds the "<decide>…</decide>" line a model writes first when the turn asks it to decide,
// records its inside once per segment, and keeps it out of the answer text the user sees.
// Text is held back only while it may still become that line.
#pragma once

#include <memory>
#include <string>

#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

class AiDecisionLineReader {
  public:
    AiDecisionLineReader(std::shared_ptr<AiTurnDecisionsSink> decisions, int lookups)
        : decisions_(std::move(decisions)), lookups_(lookups) {}

    // The text to show now (possibly empty).
    std::string addText(const std::string& piece);
    void addThinking(const std::string& piece);
    // The held-back text to show at the end of the segment; an unfinished decision line is
    // dropped.
    std::string flush();
    std::string finish(std::string text);

  private:
    void record(const std::string& inside);

    std::shared_ptr<AiTurnDecisionsSink> decisions_;
    int lookups_;
    std::string textBuffer_;
    bool done_ = false;
    std::string reasoningBuffer_;
    bool decidedFromReasoning_ = false;
    bool decidedFromText_ = false;
};

}  // namespace kestrova::ai
