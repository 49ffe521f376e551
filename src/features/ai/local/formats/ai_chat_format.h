// A GGUF model family's chat template and output parser: the conversation, the offered functions,
// the thinking switch and a reasoning prefix become one prompt that ends in an open assistant
// turn, and the streamed raw reply becomes visible text, reasoning and calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "features/ai/local/formats/ai_format_message.h"
#include "kestro_llama/llama_types.h"

namespace kestrova::ai {

// Splits one generation's raw text as it streams in.
class AiOutputParser {
  public:
    virtual ~AiOutputParser() = default;
    // Takes the next piece; a possible partial marker at its end waits for the next piece.
    virtual AiFilteredOutput add(const std::string& chunk) = 0;
    // Ends the generation: everything pending is decided, an open call is parsed as it stands.
    virtual AiFilteredOutput close() = 0;
};

class AiChatFormat {
  public:
    virtual ~AiChatFormat() = default;
    virtual std::string name() const = 0;

    // The prompt with the template's own markers kept apart from message text, so that only
    // the markers can become control tokens.
    virtual llama::LlamaPrompt renderPrompt(const std::vector<AiFormatMessage>& messages,
                                            bool thinking,
                                            const std::vector<AiFunctionDefinition>& tools = {},
                                            const std::string& reasoningPrefix = {}) const = 0;

    std::string render(const std::vector<AiFormatMessage>& messages, bool thinking,
                       const std::vector<AiFunctionDefinition>& tools = {},
                       const std::string& reasoningPrefix = {}) const {
        return renderPrompt(messages, thinking, tools, reasoningPrefix).text();
    }

    // A parser for one generation; `startInReasoning` when the prompt left reasoning open.
    virtual std::unique_ptr<AiOutputParser> createParser(bool startInReasoning) const = 0;
};

}  // namespace kestrova::ai
