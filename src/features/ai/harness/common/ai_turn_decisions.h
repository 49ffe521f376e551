// The decision protocol: the model opens every reply with one hidden "<decide>" line that
// settles what the message needs; this holds the protocol text, its questions and the answers
// read back.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/harness/common/ai_harness_prompts.h"

namespace kestrova::ai {

enum class AiDecision { followUp, route, memory, skill, length, depth, enough };
enum class AiTurnRoute { chat, notes, write };

struct AiDecisionQuestion {
    AiDecision decision = AiDecision::followUp;
    std::string text;
    std::vector<std::string> answers;
    std::string defaultAnswer;
    int answerTokenLimit = 6;

    // The answer word of a reply: its first word when allowed, else the default.
    std::string answerFor(std::string_view reply) const;
};

class AiTurnDecisions {
  public:
    using Listener = std::function<void(AiDecision, const std::string&)>;

    AiTurnDecisions(bool reasoning, bool hasHistory, bool memoryPresent, std::string prompt,
                    std::vector<AiPromptSkill> skills = {}, Listener listener = {});

    std::string instructions() const;
    // Records the answers of one decision line; returns their explanation lines.
    std::string parseLine(std::string_view line, int lookups);
    std::vector<AiDecisionQuestion> questions() const;
    std::optional<AiDecisionQuestion> nextQuestion() const;
    AiTurnRoute route() const;
    bool isQuick() const;
    std::optional<std::string> answer(AiDecision decision) const;
    // Records one answer as parseLine does and returns its explanation line.
    std::string record(const AiDecisionQuestion& question, std::string_view reply);

    AiDecisionQuestion question(AiDecision decision, int lookups = 0) const;

  private:
    std::string meaning(AiDecision decision, const std::string& answer) const;

    bool reasoning_;
    bool hasHistory_;
    bool memoryPresent_;
    std::string prompt_;
    std::vector<AiPromptSkill> skills_;
    Listener listener_;
    std::map<AiDecision, std::string> answers_;
};

}  // namespace kestrova::ai
