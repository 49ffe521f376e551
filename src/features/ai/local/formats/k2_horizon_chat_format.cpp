/*
 * Writes a conversation as a prompt and splits the model's reply back into visible text, reasoning
 * and calls, using the same tags in both directions. renderPrompt leaves the last assistant turn
 * open, with its think block open exactly when thinking is true, so a parser for the reply needs
 * startInReasoning to match. The parser is a four-state machine: the state picks the tags to look
 * for and where text goes, and a tag may move the state. The text of a call is collected whole and
 * handed to parseK2Call.
 */
#include "features/ai/local/formats/k2_horizon_chat_format.h"

#include <cctype>
#include <optional>

#include "core/text/whitespace.h"
#include "features/ai/local/formats/k2_schema_text.h"
#include "features/ai/local/formats/marker_output_parser.h"

namespace kestrova::ai {
namespace {

// The layout promised here has to stay in step with writeAssistant, which replays past calls in
// it, and parseK2Call, which reads new ones.
constexpr const char* kToolInstructions =
    "\n\nWhen calling tools, you MUST follow the tool-call format below:\n\nWrap all tool calls "
    "in a single <ifm|tool_calls></ifm|tool_calls> block. For each call, write the function name "
    "at the start of <ifm|tool_call>, followed by paired <ifm|arg_key> and <ifm|arg_value> tags "
    "for each argument:\n\n<ifm|tool_calls>\n<ifm|tool_call>$FUNCTION_NAME\n<ifm|arg_key>"
    "$PARAMETER_NAME</ifm|arg_key>\n<ifm|arg_value>$PARAMETER_VALUE</ifm|arg_value>\n...\n"
    "</ifm|tool_call>\n</ifm|tool_calls>\n\nString and scalar parameters should be written as "
    "plain text. Array and object parameters should be written as JSON literals.";

// Accepts a letter or underscore followed by letters, digits, underscores, dots or hyphens:
// "a.b-c" passes, "2x" and the empty string fail.
bool validName(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
        return false;
    }
    for (const char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-')) {
            return false;
        }
    }
    return true;
}

// The think block is written even when there is no reasoning, and then stands empty. Fixed tags go
// through appendMarker and message data through appendText; keep that split when adding output.
void writeAssistant(llama::LlamaPrompt& prompt, const AiFormatMessage& message) {
    prompt.appendMarker("<|ifm|im_start|>assistant\n<ifm|think>\n");
    prompt.appendText(message.reasoning.value_or(""));
    prompt.appendMarker("</ifm|think>");
    prompt.appendText(message.content);
    if (!message.toolCalls.empty()) {
        prompt.appendMarker("<ifm|tool_calls>");
        for (const AiFunctionCall& call : message.toolCalls) {
            prompt.appendMarker("\n<ifm|tool_call>");
            prompt.appendText(call.name + "\n");
            for (const auto& [key, value] : call.arguments.items()) {
                prompt.appendMarker("<ifm|arg_key>");
                prompt.appendText(key);
                prompt.appendMarker("</ifm|arg_key>\n<ifm|arg_value>");
                // Strings are written bare and other values as JSON: Oslo has no quotes, a list
                // becomes [1, 2].
                prompt.appendText(value.is_string() ? value.get<std::string>()
                                                    : k2::pythonJson(value));
                prompt.appendMarker("</ifm|arg_value>\n");
            }
            prompt.appendMarker("</ifm|tool_call>");
        }
        prompt.appendMarker("\n</ifm|tool_calls>");
    }
    prompt.appendMarker("<|ifm|im_end|>");
}

// A call may come inside a block, bare without one, or straight out of reasoning that was never
// closed; the states and insideBlock_ cover all three.
class K2OutputParser final : public MarkerOutputParser {
  public:
    explicit K2OutputParser(bool startInReasoning)
        : state_(startInReasoning ? State::reasoning : State::text) {}

  protected:
    // The lists differ by state so that a tag counts only where it is expected: think tags are not
    // listed inside a call, where they may belong to an argument.
    const std::vector<std::string>& markers() const override {
        static const std::vector<std::string> kText = {
            "<ifm|tool_calls>",   "<ifm|tool_call>",  "<ifm|think>",       "<ifm|think_fast>",
            "<ifm|think_faster>", "</ifm|think>",     "</ifm|think_fast>", "</ifm|think_faster>",
            "</ifm|tool_calls>",  "</ifm|tool_call>", "<|ifm|im_end|>",    "<|ifm|im_start|>",
            "<|ifm|endoftext|>"};
        static const std::vector<std::string> kReasoning = {"</ifm|think>", "</ifm|think_fast>",
                                                            "</ifm|think_faster>",
                                                            "<ifm|tool_calls>", "<ifm|tool_call>"};
        static const std::vector<std::string> kCalls = {"<ifm|tool_call>", "</ifm|tool_calls>"};
        static const std::vector<std::string> kCall = {"</ifm|tool_call>", "</ifm|tool_calls>"};
        switch (state_) {
            case State::text:
                return kText;
            case State::reasoning:
                return kReasoning;
            case State::calls:
                return kCalls;
            case State::call:
                return kCall;
        }
        return kText;
    }

    // Whatever stands between two calls of a block, such as line breaks, is discarded instead of
    // shown.
    Sink sink() const override {
        switch (state_) {
            case State::text:
                return Sink::visible;
            case State::reasoning:
                return Sink::reasoning;
            case State::calls:
                return Sink::discard;
            case State::call:
                return Sink::call;
        }
        return Sink::visible;
    }

    void onMarker(const std::string& marker) override {
        if (state_ == State::calls) {
            if (marker == "<ifm|tool_call>") {
                state_ = State::call;
            } else {
                insideBlock_ = false;
                state_ = State::text;
            }
            return;
        }
        if (state_ == State::call) {
            // The collected text is parsed before the state moves on. After a closing call tag the
            // block may hold another call; a bare call or the end of the block leads back to
            // visible text.
            finishCall();
            if (insideBlock_ && marker != "</ifm|tool_calls>") {
                state_ = State::calls;
            } else {
                insideBlock_ = false;
                state_ = State::text;
            }
            return;
        }
        if (marker == "<ifm|tool_calls>") {
            clearHeldWhitespace();
            insideBlock_ = true;
            state_ = State::calls;
        } else if (marker == "<ifm|tool_call>") {
            clearHeldWhitespace();
            insideBlock_ = false;
            state_ = State::call;
        } else if (marker == "<ifm|think>" || marker == "<ifm|think_fast>" ||
                   marker == "<ifm|think_faster>") {
            state_ = State::reasoning;
        } else if (marker.starts_with("</ifm|think")) {
            state_ = State::text;
        }
    }

    // A call whose closing tag never arrived is still parsed from what was collected, and
    // parseK2Call accepts a last value without its end tag.
    void onCloseInCall() override { finishCall(); }

  private:
    enum class State { reasoning, text, calls, call };

    // A call with an invalid name yields nothing and is dropped.
    void finishCall() {
        if (auto call = parseK2Call(takeCallText())) {
            emitCall(std::move(*call));
        }
    }

    State state_;
    // Tells a call in a block from a bare one, since both use State::call.
    bool insideBlock_ = false;
};

}  // namespace

// For name f, key a and value 1 the arguments are {"a": "1"}: values stay strings, untrimmed, even
// if they look like numbers or JSON. A repeated key overwrites the earlier value.
std::optional<AiFunctionCall> parseK2Call(const std::string& text) {
    static const std::string kKey = "<ifm|arg_key>";
    static const std::string kKeyEnd = "</ifm|arg_key>";
    static const std::string kValue = "<ifm|arg_value>";
    static const std::string kValueEnd = "</ifm|arg_value>";
    const std::size_t firstKey = text.find(kKey);
    AiFunctionCall call;
    // Without a key tag firstKey is npos, so substr takes the whole text as the name and the loop
    // does not run.
    call.name = std::string(text::trim(std::string_view(text).substr(0, firstKey)));
    if (!validName(call.name)) {
        return std::nullopt;
    }
    std::size_t at = firstKey;
    while (at != std::string::npos) {
        const std::size_t keyEnd = text.find(kKeyEnd, at + kKey.size());
        // An incomplete key, or a key with no value tag after it, ends the reading; arguments
        // found so far are kept.
        if (keyEnd == std::string::npos) {
            break;
        }
        const std::size_t value = text.find(kValue, keyEnd + kKeyEnd.size());
        if (value == std::string::npos) {
            break;
        }
        const std::string key(
            text::trim(std::string_view(text).substr(at + kKey.size(), keyEnd - at - kKey.size())));
        const std::size_t valueStart = value + kValue.size();
        const std::size_t valueEnd = text.find(kValueEnd, valueStart);
        call.arguments[key] = text.substr(
            valueStart, valueEnd == std::string::npos ? std::string::npos : valueEnd - valueStart);
        if (valueEnd == std::string::npos) {
            break;
        }
        at = text.find(kKey, valueEnd + kValueEnd.size());
    }
    return call;
}

llama::LlamaPrompt K2HorizonChatFormat::renderPrompt(const std::vector<AiFormatMessage>& messages,
                                                     bool thinking,
                                                     const std::vector<AiFunctionDefinition>& tools,
                                                     const std::string& reasoningPrefix) const {
    llama::LlamaPrompt prompt;
    prompt.appendMarker("<|ifm|begin_of_text|>");
    // A leading system message shares one turn with the tools block, or gets its own when there
    // are no tools. The loop below then starts at the second message so that it is not written
    // twice.
    const bool hasSystem = !messages.empty() && messages.front().role == AiFormatRole::system;
    if (!tools.empty()) {
        prompt.appendMarker(
            "<|ifm|im_start|>system\n# Tools\nYou may call one or more tools to assist with the "
            "user query.\n\nAvailable tools are:\n\n");
        prompt.appendText(k2::toolsBlock(tools));
        prompt.appendMarker(kToolInstructions);
        if (hasSystem && !messages.front().content.empty()) {
            prompt.appendMarker("\n\n");
            prompt.appendText(messages.front().content);
        }
        prompt.appendMarker("<|ifm|im_end|>");
    } else if (hasSystem) {
        prompt.appendMarker("<|ifm|im_start|>system\n");
        prompt.appendText(messages.front().content);
        prompt.appendMarker("<|ifm|im_end|>");
    }
    for (std::size_t i = hasSystem ? 1 : 0; i < messages.size(); ++i) {
        const AiFormatMessage& message = messages[i];
        switch (message.role) {
            case AiFormatRole::assistant:
                writeAssistant(prompt, message);
                // writeAssistant closes its own turn, so the shared ending below the switch has to
                // be skipped.
                continue;
            case AiFormatRole::user:
                prompt.appendMarker("<|ifm|im_start|>user\n");
                break;
            case AiFormatRole::tool:
                prompt.appendMarker("<|ifm|im_start|>tool\n");
                break;
            case AiFormatRole::system:
                prompt.appendMarker("<|ifm|im_start|>system\n");
                break;
        }
        prompt.appendText(message.content);
        prompt.appendMarker("<|ifm|im_end|>");
    }
    // The reply continues from here. With thinking, a prefix "So" stays in an open block; without
    // it, the prefix loses trailing whitespace and the block is closed, or closed empty if there
    // is no prefix.
    prompt.appendMarker("<|ifm|im_start|>assistant\n<ifm|think>\n");
    if (!reasoningPrefix.empty()) {
        if (thinking) {
            prompt.appendText(reasoningPrefix);
        } else {
            prompt.appendText(std::string(text::trimRight(reasoningPrefix)));
            prompt.appendMarker("</ifm|think>");
        }
    } else if (!thinking) {
        prompt.appendMarker("</ifm|think>");
    }
    return prompt;
}

std::unique_ptr<AiOutputParser> K2HorizonChatFormat::createParser(bool startInReasoning) const {
    return std::make_unique<K2OutputParser>(startInReasoning);
}

}  // namespace kestrova::ai
