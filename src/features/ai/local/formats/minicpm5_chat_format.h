// The "MiniCPM5" GGUF chat format: its ChatML-style template with a tool prompt and XML function
// calls, and its output parser.
#pragma once

#include "features/ai/local/formats/ai_chat_format.h"

namespace kestrova::ai {

class MiniCpm5ChatFormat final : public AiChatFormat {
  public:
    std::string name() const override { return "MiniCPM5"; }
    llama::LlamaPrompt renderPrompt(const std::vector<AiFormatMessage>& messages, bool thinking,
                                    const std::vector<AiFunctionDefinition>& tools = {},
                                    const std::string& reasoningPrefix = {}) const override;
    std::unique_ptr<AiOutputParser> createParser(bool startInReasoning) const override;

    // The tool prompt; other runtimes append it to their system instruction too.
    static std::string toolPrompt(const std::vector<AiFunctionDefinition>& tools);
};

// An XML function call as written after "<function name=" up to "</function>": a quoted or bare
// name and ">", then <param name="..."> elements whose values may be CDATA blocks. Nothing when
// the name is missing or not a valid function name.
std::optional<AiFunctionCall> parseXmlCall(const std::string& text);

// MiniCPM5's repr of a value that is not written as plain text.
std::string miniCpmRepr(const nlohmann::ordered_json& value);

}  // namespace kestrova::ai
