// Highlighting of code blocks over a pluggable tokeniser (the application's is GtkSourceView's
// language definitions, see ui/gtk_source_tokenizer.h): spans per text and language through a
// 64-entry cache, and detection of a block's language by relevance.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/thought_editor/code/logic/code_span_cache.h"
#include "features/thought_editor/code/logic/code_syntax.h"
#include "features/thought_editor/code/logic/language_detection_job.h"

namespace kestrova::thought_editor::code {

// Turns code into spans with one language's grammar. Offsets in the result are UTF-16.
class CodeTokenizer {
  public:
    virtual ~CodeTokenizer() = default;
    // None when the language has no grammar here or the grammar failed.
    virtual std::optional<std::vector<HighlightSpan>> tokenize(std::string_view code,
                                                               std::string_view language) = 0;
};

// Detection reads at most this many characters (UTF-16 units) ...
inline constexpr std::size_t kDetectionPrefixLength = 1500;
// ... needs this many after trimming ...
inline constexpr std::size_t kDetectionMinimumLength = 12;
// ... and a best relevance of at least this.
inline constexpr int kDetectionMinimumRelevance = 5;

struct LanguageGuess {
    std::string language;
    int relevance = 0;
};

class CodeSyntaxHighlighter {
  public:
    explicit CodeSyntaxHighlighter(std::unique_ptr<CodeTokenizer> tokenizer,
                                   std::size_t cacheCapacity = 64);

    // Spans of `code` (UTF-8) in `language`; none for empty code, "plain" or an unlisted
    // language. A failing grammar gives no spans and is remembered like a success.
    std::vector<HighlightSpan> highlight(std::string_view code, std::string_view language);

    // The listed language the text most likely is, or none (too short, prose without any of
    // the punctuation code uses, or too weak a match).
    std::optional<std::string> detectLanguage(std::string_view text);
    // The same detection one grammar per step. The job uses this highlighter's tokeniser and
    // must not outlive it.
    std::unique_ptr<LanguageDetectionJob> startDetection(std::string text);
    // The best-scoring listed language of the text with its relevance (no thresholds); ties go
    // to the earlier language of the menu.
    std::optional<LanguageGuess> bestGuess(std::string_view text);

    const CodeSpanCache& cache() const { return cache_; }

  private:
    std::unique_ptr<CodeTokenizer> tokenizer_;
    CodeSpanCache cache_;
};

}  // namespace kestrova::thought_editor::code
