/*
 * Builds a prompt as a list of parts whose neighbours never share a `special` flag, because both
 * public appenders go through one merging helper.
 */
#include "kestro_llama/llama_types.h"

#include <utility>

namespace kestrova::llama {

void LlamaPrompt::append(std::string text, bool special) {
    if (text.empty()) {
        return;
    }
    // Text "a" then text "b" gives one part "ab"; a marker between them leaves three parts.
    if (!parts_.empty() && parts_.back().special == special) {
        parts_.back().text += text;
        return;
    }
    parts_.push_back({std::move(text), special});
}

LlamaPrompt& LlamaPrompt::appendText(std::string text) {
    append(std::move(text), false);
    return *this;
}

LlamaPrompt& LlamaPrompt::appendMarker(std::string marker) {
    append(std::move(marker), true);
    return *this;
}

std::string LlamaPrompt::text() const {
    std::string out;
    for (const auto& part : parts_) {
        out += part.text;
    }
    return out;
}

}  // namespace kestrova::llama
