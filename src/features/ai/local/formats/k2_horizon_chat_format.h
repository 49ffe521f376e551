// The "K2 Horizon" GGUF chat format: its template (with the tools block as markdown or JSON
// lines) and its output parser (reasoning blocks, one or more tool calls with key/value tags).
#pragma once

#include "features/ai/local/formats/ai_chat_format.h"

namespace kestrova::ai {

class K2HorizonChatFormat final : public AiChatFormat {
  public:
    std::string name() const override { return "K2 Horizon"; }
    llama::LlamaPrompt renderPrompt(const std::vector<AiFormatMessage>& messages, bool thinking,
                                    const std::vector<AiFunctionDefinition>& tools = {},
                                    const std::string& reasoningPrefix = {}) const override;
    std::unique_ptr<AiOutputParser> createParser(bool startInReasoning) const override;
};

// The call written between "<ifm|tool_call>" and its end: a name, then key and value tags.
// Nothing when the name is not a valid function name.
std::optional<AiFunctionCall> parseK2Call(const std::string& text);

}  // namespace kestrova::ai
