#include "features/thought_editor/code/logic/code_highlighter.h"

#include "core/text/utf.h"
#include "features/thought_editor/code/logic/code_languages.h"

namespace kestrova::thought_editor::code {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

CodeSyntaxHighlighter::CodeSyntaxHighlighter(std::unique_ptr<CodeTokenizer> tokenizer,
                                             std::size_t cacheCapacity)
    : tokenizer_(std::move(tokenizer)), cache_(cacheCapacity) {}

std::vector<HighlightSpan> CodeSyntaxHighlighter::highlight(std::string_view code,
                                                            std::string_view language) {
    if (code.empty() || language == kPlainLanguage || !isKnownCodeLanguage(language))
        return {};
    const std::string key = CodeSpanCache::keyFor(language, code);
    if (auto hit = cache_.find(key))
        return std::move(*hit);
    std::vector<HighlightSpan> spans;
    if (auto tokens = tokenizer_->tokenize(code, language))
        spans = sanitizeSpans(std::move(*tokens), text::utf16Length(code));
    cache_.store(key, spans);
    return spans;
}

std::optional<LanguageGuess> CodeSyntaxHighlighter::bestGuess(std::string_view text) {
    const std::string_view prefix =
        text.substr(0, text::utf16ToUtf8Offset(text, kDetectionPrefixLength));
    const std::u16string units = text::toUtf16(prefix);
    std::optional<LanguageGuess> best;
    std::vector<LanguageGuess> scores;
    for (const CodeLanguageOption& option : codeLanguageOptions()) {
        auto spans = tokenizer_->tokenize(prefix, option.id);
        if (!spans)
            continue;
        const int relevance = codeRelevance(*spans, units, option.id);
        scores.push_back({std::string(option.id), relevance});
        if (!best || relevance > best->relevance)
            best = scores.back();
    }
    // TypeScript reads every JavaScript text as its own: it must win clearly.
    if (best && best->language == "typescript") {
        for (const LanguageGuess& g : scores)
            if (g.language == "javascript" && g.relevance + 2 > best->relevance)
                best = g;
    }
    return best;
}

std::optional<std::string> CodeSyntaxHighlighter::detectLanguage(std::string_view text) {
    const std::string_view prefix =
        text.substr(0, text::utf16ToUtf8Offset(text, kDetectionPrefixLength));
    if (text::utf16Length(trimmed(prefix)) < kDetectionMinimumLength)
        return std::nullopt;
    auto best = bestGuess(prefix);
    if (!best || best->relevance < kDetectionMinimumRelevance)
        return std::nullopt;
    return best->language;
}

}  // namespace kestrova::thought_editor::code
