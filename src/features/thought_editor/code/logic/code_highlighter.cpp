/*
 * Colours code through a cache and guesses the language of a text by trying the listed grammars.
 * Highlighting checks the language, looks in the cache, and on a miss tokenises, sanitises and
 * stores the spans. Detection runs through GrammarScanJob: step scores one grammar at a time, then
 * pickBest chooses among the scores. The synchronous calls drive the same job in a loop that
 * startDetection hands out for stepping. Both paths share the highlighter's tokeniser, but
 * detection bypasses the cache.
 */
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

// Prose uses code's punctuation rarely: in every listed language's typical code at least 3 % of
// the visible characters are among these (SQL is the sparsest at about 5 %), while the common
// words of English are keywords of several grammars.
bool looksLikeProse(std::string_view text) {
    // Counts bytes, not characters. With 100 visible bytes, 2 marks make prose (200 < 300) and 3
    // do not (300 < 300 fails). Text with nothing visible is not prose.
    constexpr std::string_view kCodeMarks = "{}()[];=<>#$:@\"'`|&*";
    std::size_t visible = 0, marks = 0;
    for (char c : text) {
        if (isSpace(c))
            continue;
        ++visible;
        if (kCodeMarks.find(c) != std::string_view::npos)
            ++marks;
    }
    return marks * 100 < visible * 3;
}

}  // namespace

// The tokeniser must not be null: highlighting and detection dereference it unchecked.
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
    // Stores a copy, since the caller gets the original. An empty list is stored too, so a failed
    // grammar is not tried again while the entry lasts.
    cache_.store(key, spans);
    return spans;
}

namespace {

// The limit is in UTF-16 units but the text is UTF-8, so it is converted to a byte offset before
// cutting.
std::string_view detectionPrefix(std::string_view text) {
    return text.substr(0, text::utf16ToUtf8Offset(text, kDetectionPrefixLength));
}

// The best score; ties go to the earlier language. TypeScript reads every JavaScript text as
// its own, so it must beat JavaScript clearly.
std::optional<LanguageGuess> pickBest(const std::vector<LanguageGuess>& scores) {
    std::optional<LanguageGuess> best;
    for (const LanguageGuess& g : scores)
        if (!best || g.relevance > best->relevance)
            best = g;
    // TypeScript needs a lead of at least 2: at 10 against 9 JavaScript wins (11 > 10), at 10
    // against 8 TypeScript stays (10 > 10 fails).
    if (best && best->language == "typescript") {
        for (const LanguageGuess& g : scores)
            if (g.language == "javascript" && g.relevance + 2 > best->relevance)
                best = g;
    }
    return best;
}

// Scores one listed grammar per step.
class GrammarScanJob final : public LanguageDetectionJob {
  public:
    GrammarScanJob(CodeTokenizer& tokenizer, std::string text, bool applyThresholds)
        : tokenizer_(tokenizer), text_(std::move(text)), applyThresholds_(applyThresholds) {
        // Cut first, so the length and prose checks, the tokeniser and the scoring all see the
        // same prefix.
        text_.resize(detectionPrefix(text_).size());
        units_ = text::toUtf16(text_);
        if (applyThresholds_ &&
            (text::utf16Length(trimmed(text_)) < kDetectionMinimumLength || looksLikeProse(text_)))
            next_ = codeLanguageOptions().size();  // nothing to scan
    }

    // Answers whether grammars remain, so the call that scores the last one already returns false.
    // A language without tokens gets no score and cannot be picked.
    bool step() override {
        const auto& options = codeLanguageOptions();
        if (next_ < options.size()) {
            const std::string_view id = options[next_++].id;
            if (auto spans = tokenizer_.tokenize(text_, id))
                scores_.push_back({std::string(id), codeRelevance(*spans, units_, id)});
        }
        return next_ < options.size();
    }

    std::optional<std::string> result() const override {
        auto best = guess();
        if (!best || best->relevance < kDetectionMinimumRelevance)
            return std::nullopt;
        return best->language;
    }

    // None until the scan is complete, because a later grammar may still score higher.
    std::optional<LanguageGuess> guess() const {
        if (next_ < codeLanguageOptions().size())
            return std::nullopt;
        return pickBest(scores_);
    }

  private:
    CodeTokenizer& tokenizer_;
    std::string text_;
    std::u16string units_;
    bool applyThresholds_;
    std::size_t next_ = 0;
    std::vector<LanguageGuess> scores_;
};

}  // namespace

// Skips the length and prose checks, and reads guess instead of result to avoid the minimum
// relevance as well.
std::optional<LanguageGuess> CodeSyntaxHighlighter::bestGuess(std::string_view text) {
    GrammarScanJob job(*tokenizer_, std::string(text), false);
    while (job.step()) {
    }
    return job.guess();
}

std::optional<std::string> CodeSyntaxHighlighter::detectLanguage(std::string_view text) {
    auto job = startDetection(std::string(text));
    while (job->step()) {
    }
    return job->result();
}

std::unique_ptr<LanguageDetectionJob> CodeSyntaxHighlighter::startDetection(std::string text) {
    return std::make_unique<GrammarScanJob>(*tokenizer_, std::move(text), true);
}

}  // namespace kestrova::thought_editor::code
