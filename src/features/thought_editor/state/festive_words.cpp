/*
 * Normalizes a block's text once and tests it as a whole, so a festive word inside a longer
 * sentence does not count.
 */
#include "features/thought_editor/state/festive_words.h"

#include <string>

#include "core/text/case.h"
#include "core/text/whitespace.h"

namespace kestrova::thought_editor {
namespace {

// "ps" at least twice in turn, then at most one more "s".
bool isCatCall(std::string_view text) {
    std::size_t pairs = 0;
    std::size_t at = 0;
    while (at + 1 < text.size() && text[at] == 'p' && text[at + 1] == 's') {
        ++pairs;
        at += 2;
    }
    // "pspss" has two pairs and this extra "s", so it passes; "pss" has one pair and "pspsp"
    // leaves a "p" over.
    if (at < text.size() && text[at] == 's') {
        ++at;
    }
    return pairs >= 2 && at == text.size();
}

}  // namespace

std::optional<FestiveWord> festiveWordOf(std::string_view blockText) {
    const std::string lower = text::toLower(text::trim(blockText));
    if (lower == "boo") {
        return FestiveWord::boo;
    }
    if (isCatCall(lower)) {
        return FestiveWord::catCall;
    }
    return std::nullopt;
}

}  // namespace kestrova::thought_editor
