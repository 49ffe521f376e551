/*
 * Turns a tokeniser's raw spans into something usable for drawing and for scoring. sanitizeSpans
 * puts them in order without overlaps, codeSyntaxRuns gives them colours through codeSyntaxStyle,
 * and codeRelevance rates how well a grammar fits a text. Nothing here keeps state between calls.
 * Offsets and lengths must use the same unit throughout, and codeRelevance takes UTF-16 text for
 * that reason.
 */
#include "features/thought_editor/code/logic/code_syntax.h"

#include <algorithm>

namespace kestrova::thought_editor::code {

namespace {

struct ClassColors {
    std::string_view name;
    design::Argb dark;
    design::Argb light;
};

constexpr ClassColors kColors[] = {
    {"keyword", 0xFFC678DD, 0xFFCF222E},  {"built_in", 0xFFE5C07B, 0xFF953800},
    {"literal", 0xFF56B6C2, 0xFF0550AE},  {"type", 0xFFE5C07B, 0xFF953800},
    {"class", 0xFFE5C07B, 0xFF953800},    {"string", 0xFF98C379, 0xFF0A3069},
    {"addition", 0xFF98C379, 0xFF116329}, {"number", 0xFFD19A66, 0xFF0550AE},
    {"comment", 0xFF7F848E, 0xFF6E7781},  {"quote", 0xFF7F848E, 0xFF6E7781},
    {"doctag", 0xFFC678DD, 0xFFCF222E},   {"title", 0xFF61AFEF, 0xFF8250DF},
    {"section", 0xFF61AFEF, 0xFF8250DF},  {"function", 0xFF61AFEF, 0xFF8250DF},
    {"attr", 0xFFD19A66, 0xFF0550AE},     {"attribute", 0xFFD19A66, 0xFF0550AE},
    {"variable", 0xFFE06C75, 0xFF953800}, {"template", 0xFFE06C75, 0xFF953800},
    {"symbol", 0xFF56B6C2, 0xFF0A3069},   {"bullet", 0xFF56B6C2, 0xFF0A3069},
    {"link", 0xFF56B6C2, 0xFF0A3069},     {"meta", 0xFF56B6C2, 0xFF6E7781},
    {"selector", 0xFFE06C75, 0xFF116329}, {"tag", 0xFFE06C75, 0xFF116329},
    {"name", 0xFFE06C75, 0xFF116329},     {"regexp", 0xFF98C379, 0xFF0A3069},
    {"deletion", 0xFFE06C75, 0xFF82071E}, {"params", 0xFFD19A66, 0xFF24292F},
    {"subst", 0xFFE06C75, 0xFFCF222E},
};

const ClassColors* find(std::string_view name) {
    for (const auto& c : kColors)
        if (c.name == name)
            return &c;
    return nullptr;
}

}  // namespace

// The whole name is tried first, then the part before its first dash: "selector-class" takes the
// colours of "selector". A class found neither way has no style.
std::optional<CodeSyntaxStyle> codeSyntaxStyle(std::string_view className,
                                               design::Brightness brightness) {
    const ClassColors* entry = find(className);
    if (!entry) {
        const auto dash = className.find('-');
        if (dash != std::string_view::npos)
            entry = find(className.substr(0, dash));
    }
    if (!entry)
        return std::nullopt;
    // Italic follows the class that decides, so "comment" and "quote" only.
    const bool italic = className == "comment" || className == "quote";
    return CodeSyntaxStyle{brightness == design::Brightness::dark ? entry->dark : entry->light,
                           italic};
}

// A span reaching past the length is dropped whole, not clipped, so pass spans sanitised for the
// same length. Classes without a style produce no run.
std::vector<CodeSyntaxRun> codeSyntaxRuns(const std::vector<HighlightSpan>& spans,
                                          std::size_t length, design::Brightness brightness) {
    std::vector<CodeSyntaxRun> runs;
    runs.reserve(spans.size());
    for (const HighlightSpan& s : spans) {
        if (s.start >= s.end || s.end > length)
            continue;
        if (auto style = codeSyntaxStyle(s.className, brightness))
            runs.push_back({s.start, s.end, *style});
    }
    return runs;
}

// The result is sorted, non-empty span by span, free of overlaps and within the length. With
// length 10, [0,6) and [4,12) become [0,6) and [6,10), while a span [2,4) nested in the first
// disappears.
std::vector<HighlightSpan> sanitizeSpans(std::vector<HighlightSpan> spans, std::size_t length) {
    std::erase_if(spans, [length](const HighlightSpan& s) {
        return s.className.empty() || s.start >= s.end || s.start >= length;
    });
    // Stable, so of two spans with the same start the one listed first keeps the shared text.
    std::stable_sort(
        spans.begin(), spans.end(),
        [](const HighlightSpan& a, const HighlightSpan& b) { return a.start < b.start; });
    std::size_t reached = 0;
    std::vector<HighlightSpan> out;
    out.reserve(spans.size());
    for (HighlightSpan& s : spans) {
        // Text already covered belongs to the earlier span; a span left with nothing is skipped
        // below.
        s.start = std::max(s.start, reached);
        s.end = std::min(s.end, length);
        if (s.start >= s.end)
            continue;
        reached = s.end;
        out.push_back(std::move(s));
    }
    return out;
}

// Adds up evidence span by span; the score can go negative, as two keywords and one error give -1.
// The spans need not be sanitised, since empty and overlong ones are skipped.
int codeRelevance(const std::vector<HighlightSpan>& spans, std::u16string_view text,
                  std::string_view language) {
    // Everything above 0x7F counts as a letter, so words in other scripts are not mistaken for
    // punctuation.
    auto isLetter = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > 0x7F;
    };
    auto isWordChar = [&](char16_t c) {
        return isLetter(c) || (c >= u'0' && c <= u'9') || c == u'_';
    };
    int score = 0;
    int lowerCaseSqlWords = 0;
    for (const HighlightSpan& s : spans) {
        if (s.start >= s.end || s.end > text.size())
            continue;
        const std::u16string_view word = text.substr(s.start, s.end - s.start);
        const std::string_view c = s.className;
        // One error outweighs two ordinary keywords, which pushes down grammars that reject the
        // text.
        if (c == "error") {
            score -= 3;
            continue;
        }
        // Line-start structure (headings, list markers) may be punctuation or span words.
        if (c == "bullet" || (c == "section" && language != "php")) {
            // Scored before the letter test below, which would discard a bullet such as "-". In
            // PHP a section is excluded here and earns nothing further down.
            score += c == "section" ? 2 : 1;
            continue;
        }
        // Numbers and bare punctuation appear in many languages and add nothing.
        if (std::none_of(word.begin(), word.end(), isLetter))
            continue;
        // Markup that Markdown and PHP only embed says nothing about them.
        if ((language == "markdown" || language == "php") &&
            (c == "name" || c == "attr" || (c == "meta" && word != u"<?php")))
            continue;
        // "int" is one word; "unsigned int" is not, because of the space.
        const bool oneWord = std::all_of(word.begin(), word.end(), isWordChar);
        const char16_t first = word.front();
        // Keys and element names carry their punctuation; a type counts when it is a word like
        // int, void, str or u32, not any capitalised name a grammar takes for a type.
        const bool keywordLike = c == "keyword" || c == "built_in" || c == "attribute" ||
                                 (c == "type" && first >= u'a' && first <= u'z');
        if (c == "meta") {
            // Directives (#include, @Override, <?php, #[derive], import) are strong.
            if (first == u'#' || first == u'@' || first == u'<' || first == u'!' || oneWord)
                score += 2;
        } else if (language == "sql" && oneWord && keywordLike &&
                   std::any_of(word.begin(), word.end(),
                               [](char16_t ch) { return ch >= u'a' && ch <= u'z'; })) {
            // SQL's keywords are common English words, and case-insensitive: in lower case
            // they are weak evidence.
            ++lowerCaseSqlWords;
        } else if (c == "attr" || c == "name" || (oneWord && keywordLike)) {
            // Attributes and names count even when they are not a single word; keyword-like
            // classes must be one.
            score += 1;
        }
    }
    // Integer division: 7 lower-case SQL words add 2, and 15 are needed to reach a score of 5 by
    // themselves. "SELECT" scores a full point, while "Select" is counted as weak because it
    // contains lower-case letters.
    return score + lowerCaseSqlWords / 3;
}

}  // namespace kestrova::thought_editor::code
