// Finds the "<decide>…</decide>" line a model writes first when the turn asks it to decide,
// records its inside once per segment, and keeps it out of the answer text the user sees.
// Text is held back only while it may still become that line.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "features/ai/harness/common/ai_turn_decisions.h"

namespace kestrova::ai {

// Receives the inside of a decision line and the turn's lookup count.
using AiDecisionLineSink = std::function<void(const std::string& inside, int lookups)>;

class AiDecisionLineReader {
  public:
    AiDecisionLineReader(AiDecisionLineSink sink, int lookups)
        : sink_(std::move(sink)), lookups_(lookups) {}
    // Records into the turn's decisions.
    AiDecisionLineReader(std::shared_ptr<AiTurnDecisions> decisions, int lookups)
        : AiDecisionLineReader(
              [decisions = std::move(decisions)](const std::string& inside, int count) {
                  if (decisions) {
                      decisions->parseLine(inside, count);
                  }
              },
              lookups) {}

    // The text to show now (possibly empty).
    std::string addText(const std::string& piece);
    void addThinking(const std::string& piece);
    // The held-back text to show at the end of the segment; an unfinished decision line is
    // dropped.
    std::string flush();
    std::string finish(std::string text);

  private:
    void record(const std::string& inside);

    AiDecisionLineSink sink_;
    int lookups_;
    std::string textBuffer_;
    bool done_ = false;
    std::string reasoningBuffer_;
    bool decidedFromReasoning_ = false;
    bool decidedFromText_ = false;
};

}  // namespace kestrova::ai
