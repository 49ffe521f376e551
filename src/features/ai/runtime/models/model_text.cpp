/*
 * Trims and lower-cases text by fixed ASCII rules, so the locale has no effect and bytes of
 * multi-byte UTF-8 characters pass unchanged.
 */
#include "features/ai/runtime/models/model_text.h"

namespace kestrova::ai {
namespace {
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
}  // namespace

// The result points into the caller's text and must not outlive it; trimmedText returns a copy
// instead.
std::string_view trimLeading(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string trimmedText(std::string_view text) {
    text = trimLeading(text);
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

}  // namespace kestrova::ai
