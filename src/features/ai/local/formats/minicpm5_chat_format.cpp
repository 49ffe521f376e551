/*
 * Renders a conversation into the MiniCPM5 prompt and reads the model's reply back into text,
 * reasoning and function calls. renderPrompt() writes the turns and ends with an open assistant
 * turn, while writeAssistant() restores earlier replies with their calls. createParser() makes the
 * parser for the reply: its base class cuts the stream at the markers of the current state, and
 * the text of a call goes to parseXmlCall(). Writing and reading must agree on the call syntax,
 * above all on how CDATA sections are split and joined.
 */
#include "features/ai/local/formats/minicpm5_chat_format.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "features/ai/local/formats/k2_schema_text.h"
#include "features/ai/local/formats/marker_output_parser.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;
const std::string kQuote = "\"";

std::string stripLeadingNewlines(const std::string& text) {
    const std::size_t start = text.find_first_not_of('\n');
    return start == std::string::npos ? std::string() : text.substr(start);
}

std::string stripTrailingNewlines(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string stripNewlines(const std::string& text) {
    return stripTrailingNewlines(stripLeadingNewlines(text));
}

// Accepts "files.read-all" and "_run", rejects "2fa" and an empty name. The casts to unsigned char
// are needed because the ctype functions are undefined for negative char values.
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

// Chooses quotes as Python's repr does: single ones, unless the text has a single quote and no
// double one. The word it's is written in double quotes, while a text with both kinds gets single
// quotes and has its own single quotes escaped. Bytes from 128 up pass unchanged, so UTF-8 text
// stays whole.
std::string quoted(const std::string& text) {
    const bool hasSingle = text.find('\'') != std::string::npos;
    const bool hasDouble = text.find('"') != std::string::npos;
    const char quote = hasSingle && !hasDouble ? '"' : '\'';
    std::string out(1, quote);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == quote) {
            out += '\\';
            out += c;
        } else if (byte < 32 || byte == 127) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + quote;
}

// Writes one finished assistant turn: reasoning block, content, then calls. Names, keys, values
// and message text go in through appendText(), the tags around them through appendMarker().
void writeAssistant(llama::LlamaPrompt& prompt, const AiFormatMessage& message) {
    std::string content = message.content;
    std::string reasoning = message.reasoning.value_or("");
    const std::size_t closeAt = content.find("</think>");
    // Reasoning embedded in the content is taken out only when the message has no reasoning field.
    // "<think>\nA\n</think>\n\nB" gives reasoning "A" and content "B"; 7 and 8 are the lengths of
    // the two tags.
    if (!message.reasoning && closeAt != std::string::npos) {
        std::string before = content.substr(0, closeAt);
        const std::size_t open = before.rfind("<think>");
        if (open != std::string::npos) {
            before = before.substr(open + 7);
        }
        reasoning = stripNewlines(before);
        content = stripLeadingNewlines(content.substr(content.rfind("</think>") + 8));
    }
    prompt.appendMarker("<|im_start|>assistant\n");
    if (!reasoning.empty()) {
        prompt.appendMarker("<think>\n");
        prompt.appendText(stripNewlines(reasoning));
        prompt.appendMarker("\n</think>\n\n");
        prompt.appendText(stripLeadingNewlines(content));
    } else if (content.find("<think>") == std::string::npos &&
               content.find("</think>") == std::string::npos) {
        // A turn without reasoning still gets an empty block, the same text renderPrompt() puts
        // before a reply when thinking is off and there is no prefix.
        prompt.appendMarker("<think>\n\n</think>\n\n");
        prompt.appendText(stripLeadingNewlines(content));
    } else {
        prompt.appendText(content);
    }
    for (std::size_t i = 0; i < message.toolCalls.size(); ++i) {
        const AiFunctionCall& call = message.toolCalls[i];
        if (i > 0 || !content.empty()) {
            prompt.appendText("\n");
        }
        prompt.appendMarker("<function name=" + kQuote);
        prompt.appendText(call.name);
        prompt.appendMarker(kQuote + ">");
        for (const auto& [key, value] : call.arguments.items()) {
            prompt.appendMarker("<param name=" + kQuote);
            prompt.appendText(key);
            prompt.appendMarker(kQuote + ">");
            if (value.is_string()) {
                const auto text = value.get<std::string>();
                // These are the characters toolPrompt() tells the model to wrap. A value written
                // plain therefore never starts with "<![CDATA[", which is how parseXmlCall()
                // recognises a wrapped one.
                if (text.find_first_of("<&\n") != std::string::npos) {
                    // A "]]>" inside the value would close the section: split it across two.
                    prompt.appendMarker("<![CDATA[");
                    std::size_t from = 0;
                    for (std::size_t hit = text.find("]]>"); hit != std::string::npos;
                         hit = text.find("]]>", from)) {
                        // The cut falls between "]]" and ">": for "a]]>b" the first section gets
                        // "a]]" and the second ">b", so neither holds a closing sequence.
                        prompt.appendText(text.substr(from, hit + 2 - from));
                        prompt.appendMarker("]]><![CDATA[");
                        from = hit + 2;
                    }
                    prompt.appendText(text.substr(from));
                    prompt.appendMarker("]]>");
                } else {
                    prompt.appendText(text);
                }
            } else {
                prompt.appendText(miniCpmRepr(value));
            }
            prompt.appendMarker("</param>");
        }
        prompt.appendMarker("</function>");
    }
    prompt.appendMarker("<|im_end|>\n");
}

// Tells the base class what to look for in each of three states. Text and reasoning both lead into
// a call, and a call returns to text even if it began inside reasoning.
class MiniCpm5OutputParser final : public MarkerOutputParser {
  public:
    explicit MiniCpm5OutputParser(bool startInReasoning)
        : state_(startInReasoning ? State::reasoning : State::text) {}

  protected:
    const std::vector<std::string>& markers() const override {
        static const std::vector<std::string> kText = {"<function name=", "<think>", "<|im_end|>",
                                                       "<|im_start|>", "</think>"};
        static const std::vector<std::string> kReasoning = {"</think>", "<function name="};
        // Inside a call only its end tag counts, so "<think>" or "<|im_end|>" in an argument stays
        // part of the argument.
        static const std::vector<std::string> kCall = {"</function>"};
        return state_ == State::text ? kText : state_ == State::reasoning ? kReasoning : kCall;
    }

    Sink sink() const override {
        return state_ == State::text        ? Sink::visible
               : state_ == State::reasoning ? Sink::reasoning
                                            : Sink::call;
    }

    // In the text state "<|im_end|>", "<|im_start|>" and a stray "</think>" leave the state as it
    // is: the base class has already cut them out of the text, so they never show.
    void onMarker(const std::string& marker) override {
        if (state_ == State::call) {
            finishCall();
            state_ = State::text;
        } else if (marker == "<function name=") {
            // Drops the whitespace before a call, so "Sure.\n" followed by a call shows as
            // "Sure.".
            clearHeldWhitespace();
            state_ = State::call;
        } else if (marker == "<think>") {
            state_ = State::reasoning;
        } else if (marker == "</think>") {
            state_ = State::text;
        }
    }

    // A reply that stops inside a call still yields it if the name is valid and its ">" arrived; a
    // last value without an end tag runs to the end of the text.
    void onCloseInCall() override { finishCall(); }

  private:
    enum class State { reasoning, text, call };

    // takeCallText() empties the buffer even when parsing fails, so a malformed call is dropped
    // and does not leak into the next one.
    void finishCall() {
        if (auto call = parseXmlCall(takeCallText())) {
            emitCall(std::move(*call));
        }
    }

    State state_;
};

// Reads a quoted or bare attribute value at `at`; `at` moves past it.
std::string attribute(const std::string& text, std::size_t& at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at];
        // Without a closing quote the rest of the text is the value and the position lands on its
        // end, so the caller finds no ">" and gives up. For "get_time"> the position ends as 10,
        // on the ">".
        const std::size_t end = text.find(quote, at + 1);
        const std::string value =
            text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end == std::string::npos ? text.size() : end + 1;
        return value;
    }
    const std::size_t end = text.find_first_of("> \t\n", at);
    const std::string value =
        text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end;
    return value;
}

}  // namespace

// Calls itself for the items of lists and maps, and uses Python's words for the constants:
// {"a":[1,true,null]} becomes {'a': [1, True, None]}.
std::string miniCpmRepr(const Json& value) {
    if (value.is_null()) {
        return "None";
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "True" : "False";
    }
    if (value.is_number()) {
        return value.dump();
    }
    if (value.is_object()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            out += (first ? "" : ", ") + quoted(key) + ": " + miniCpmRepr(item);
            first = false;
        }
        return out + "}";
    }
    if (value.is_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            out += (i > 0 ? ", " : "") + miniCpmRepr(value[i]);
        }
        return out + "]";
    }
    return quoted(value.get<std::string>());
}

namespace {

// Joins back-to-back CDATA sections (a value holding "]]>" is written split across two); a last
// section runs to the last "]]>", so a model's own unsplit "]]>" stays part of the value.
std::string decodeCdataValue(const std::string& value) {
    constexpr std::string_view kOpen = "<![CDATA[";
    constexpr std::string_view kClose = "]]>";
    std::string out;
    std::size_t at = 0;
    // The position stays at or below value.size(), as compare() requires, because it moves only to
    // the end of a "]]>" that was found.
    while (value.compare(at, kOpen.size(), kOpen) == 0) {
        const std::size_t body = at + kOpen.size();
        const std::size_t close = value.find(kClose, body);
        if (close == std::string::npos) {
            return out + value.substr(body);
        }
        const std::size_t next = close + kClose.size();
        // In "<![CDATA[a]]]]><![CDATA[>b]]>" the first section ends right where another opens, so
        // "a]]" is kept and the loop goes on; the second adds ">b", giving "a]]>b".
        if (value.compare(next, kOpen.size(), kOpen) == 0) {
            out += value.substr(body, close - body);
            at = next;
            continue;
        }
        // "<![CDATA[x]]>y]]>" gives "x]]>y". What follows the last "]]>" is dropped, such as a
        // newline before "</param>".
        const std::size_t last = value.rfind(kClose);
        return out + value.substr(body, last - body);
    }
    return out + value.substr(at);
}

}  // namespace

// Strict about the name, lenient about parameters: a name without a ">" after it also gives
// nothing, but a broken parameter only ends the loop and those read before it are kept. Values are
// stored as strings whatever they look like, so 3 arrives as "3".
std::optional<AiFunctionCall> parseXmlCall(const std::string& text) {
    std::size_t at = 0;
    AiFunctionCall call;
    call.name = attribute(text, at);
    const std::size_t close = text.find('>', at);
    if (!validName(call.name) || close == std::string::npos) {
        return std::nullopt;
    }
    static const std::string kParam = "<param name=";
    static const std::string kParamEnd = "</param>";
    for (at = text.find(kParam, close); at != std::string::npos; at = text.find(kParam, at)) {
        at += kParam.size();
        const std::string key = attribute(text, at);
        const std::size_t open = text.find('>', at);
        if (open == std::string::npos) {
            break;
        }
        const std::size_t end = text.find(kParamEnd, open + 1);
        std::string value =
            text.substr(open + 1, end == std::string::npos ? std::string::npos : end - open - 1);
        if (value.starts_with("<![CDATA[")) {
            value = decodeCdataValue(value);
        }
        // A repeated parameter name overwrites the earlier value.
        call.arguments[key] = value;
        if (end == std::string::npos) {
            break;
        }
        at = end + kParamEnd.size();
    }
    return call;
}

std::string MiniCpm5ChatFormat::toolPrompt(const std::vector<AiFunctionDefinition>& tools) {
    std::string out =
        "# Tools\n\nYou are provided with function signatures within <tools></tools> XML tags:\n"
        "<tools>";
    for (const auto& tool : tools) {
        // ordered_json keeps insertion order, so the order of these assignments is the order in
        // which pythonJson() receives the keys.
        Json function = Json::object();
        function["name"] = tool.name;
        function["description"] = tool.description;
        function["parameters"] = tool.parameters;
        Json entry = Json::object();
        entry["type"] = "function";
        entry["function"] = function;
        out += "\n" + k2::pythonJson(entry);
    }
    out +=
        "\n</tools>\n\nTool usage guidelines:\n- You may call zero or more functions. If no "
        "function calls are needed, just answer normally and do not include any <function ... "
        "</function>.\n- When calling a function, return an XML object within <function ... "
        "</function> using:\n<function name=\"function-name\"><param name=\"param-name\">"
        "param-value</param></function>\n- param-value may be multi-line. If it contains <, & "
        "or newline characters, wrap it in a CDATA block: <param name=\"param-name\">"
        "<![CDATA[...multi-line value...]]></param>";
    return out;
}

llama::LlamaPrompt MiniCpm5ChatFormat::renderPrompt(const std::vector<AiFormatMessage>& messages,
                                                    bool thinking,
                                                    const std::vector<AiFunctionDefinition>& tools,
                                                    const std::string& reasoningPrefix) const {
    llama::LlamaPrompt prompt;
    prompt.appendMarker("<s>");
    // Only a system message at the very front is merged with the tool prompt; later ones are
    // written in place as turns of their own.
    const bool hasSystem = !messages.empty() && messages.front().role == AiFormatRole::system;
    if (!tools.empty()) {
        const std::string tp = toolPrompt(tools);
        prompt.appendMarker("<|im_start|>system\n");
        if (!hasSystem) {
            prompt.appendText(tp);  // it has no leading whitespace
        } else if (const std::string& system = messages.front().content;
                   system.find("<tool_def_sep>") != std::string::npos) {
            std::string merged = system;
            // 14 is the length of the placeholder. The search resumes after the inserted prompt,
            // so a tool description that contains the placeholder is not expanded again, which
            // would never end.
            for (std::size_t at = merged.find("<tool_def_sep>"); at != std::string::npos;
                 at = merged.find("<tool_def_sep>", at + tp.size())) {
                merged.replace(at, 14, tp);
            }
            prompt.appendText(merged);
        } else {
            prompt.appendText(system + "\n\n" + tp);
        }
        prompt.appendMarker("<|im_end|>\n");
    } else if (hasSystem) {
        prompt.appendMarker("<|im_start|>system\n");
        prompt.appendText(messages.front().content);
        prompt.appendMarker("<|im_end|>\n");
    }
    for (std::size_t i = hasSystem ? 1 : 0; i < messages.size(); ++i) {
        const AiFormatMessage& message = messages[i];
        switch (message.role) {
            case AiFormatRole::assistant:
                writeAssistant(prompt, message);
                break;
            case AiFormatRole::user:
            case AiFormatRole::system:
                prompt.appendMarker(message.role == AiFormatRole::user ? "<|im_start|>user\n"
                                                                       : "<|im_start|>system\n");
                prompt.appendText(message.content);
                prompt.appendMarker("<|im_end|>\n");
                break;
            case AiFormatRole::tool: {
                // Neighbouring tool messages share one user turn: the first opens it, the last
                // closes it. The opening has no newline because each response brings one in front.
                const bool first = i == 0 || messages[i - 1].role != AiFormatRole::tool;
                const bool last =
                    i + 1 == messages.size() || messages[i + 1].role != AiFormatRole::tool;
                if (first) {
                    prompt.appendMarker("<|im_start|>user");
                }
                prompt.appendMarker("\n<tool_response>\n");
                prompt.appendText(message.content);
                prompt.appendMarker("\n</tool_response>");
                if (last) {
                    prompt.appendMarker("<|im_end|>\n");
                }
                break;
            }
        }
    }
    // The think block is opened in either mode. With thinking on, the reply goes on inside it,
    // after the prefix if there is one; with thinking off, the block is closed here and the reply
    // begins after it.
    prompt.appendMarker("<|im_start|>assistant\n<think>\n");
    if (!reasoningPrefix.empty()) {
        if (thinking) {
            prompt.appendText(reasoningPrefix);
        } else {
            prompt.appendText(stripTrailingNewlines(reasoningPrefix));
            prompt.appendMarker("\n</think>\n\n");
        }
    } else if (!thinking) {
        prompt.appendMarker("\n</think>\n\n");
    }
    return prompt;
}

// startInReasoning has to match the end of the prompt: a parser started in the text state would
// show reasoning as visible text up to "</think>".
std::unique_ptr<AiOutputParser> MiniCpm5ChatFormat::createParser(bool startInReasoning) const {
    return std::make_unique<MiniCpm5OutputParser>(startInReasoning);
}

}  // namespace kestrova::ai
