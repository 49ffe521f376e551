/*
 * Builds the one-line label of a note handed to the chat, folding white space before measuring so
 * that indentation and line breaks do not use up the limit.
 */
#include "features/ai/chat/models/ai_chat_workspace_context.h"

#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

// Runs of white space become one space; the ends are trimmed.
std::string collapseWhitespace(std::string_view text) {
    std::string out;
    bool pendingSpace = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const text::DecodedCodePoint decoded = text::decodeUtf8At(text, at);
        const std::size_t length = decoded.size;
        if (text::isWhitespace(decoded.codePoint)) {
            // A gap is only remembered here and written before the next visible character, so
            // white space at either end never reaches the result: "  a \n b " gives "a b".
            pendingSpace = !out.empty();
        } else {
            if (pendingSpace) {
                out += ' ';
                pendingSpace = false;
            }
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

}  // namespace

std::string thoughtContextLabel(std::int64_t thoughtId,
                                const std::optional<AiThoughtLabelSource>& note) {
    std::string label;
    if (note) {
        if (!note->title.empty()) {
            label = note->title;
        } else {
            // A preview that is present but blank still wins over the body, so such a note ends up
            // as "Thought <id>".
            label = collapseWhitespace(note->preview ? *note->preview : note->body);
            if (text::utf16Length(label) > kThoughtContextLabelLimit) {
                label = std::string(text::trimRight(
                            text::utf16Substring(label, 0, kThoughtContextLabelLimit))) +
                        "…";
            }
        }
    }
    if (label.empty()) {
        return "Thought " + std::to_string(thoughtId);
    }
    return label;
}

}  // namespace kestrova::ai
