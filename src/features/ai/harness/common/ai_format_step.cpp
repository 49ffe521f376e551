/*
 * Supplies the prompts for formatting a note section, cleans the model's reply while it streams
 * and once it is complete, and checks that the result lost nothing. accept() compares token counts
 * of the section and the result, so additions pass and losses do not.
 */
#include "features/ai/harness/common/ai_format_step.h"

#include <map>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/steps/ai_note_summarizer.h"

namespace kestrova::ai::AiFormatStep {
namespace {

using text::Regex;
using text::RegexSyntax;
using Counts = std::map<std::string, int, std::less<>>;

// Links, note markers, numbers and every word, case-folded. A formatting model may add tokens
// (a heading can repeat a name) but dropping one, even "not", changes what the note says.
Counts tokenCounts(std::string_view textIn) {
    // List markers are removed before counting, so turning "1. Milk" into "- Milk" does not count
    // as losing the number 1.
    static const Regex listMarker(R"(^\s*(?:\d+[.)]|[-*+])\s+)",
                                  {.multiline = true, .syntax = RegexSyntax::EcmaScript});
    static const Regex linkOrMarker(R"(https?://[^\s)\]>]+|\[thought:[0-9A-Za-z-]+\])",
                                    {.syntax = RegexSyntax::EcmaScript});
    static const Regex number(R"(\d+(?:[.,:/-]\d+)*)", {.syntax = RegexSyntax::EcmaScript});
    // Letters with their marks, apostrophes and inner hyphens; punctuation does not count.
    static const Regex word(R"([\p{L}\p{M}]+(?:['’-][\p{L}\p{M}]+)*)");
    Counts counts;
    const std::string unlisted = listMarker.replaceAll(textIn, "");
    // Links and markers go first, so their digits and letters are not counted again as numbers and
    // words. The space left behind keeps the neighbours from joining.
    const std::string rest = linkOrMarker.replaceAllWith(unlisted, [&](const text::RegexMatch& m) {
        ++counts[std::string(m.group())];
        return std::string(" ");
    });
    const std::string words = number.replaceAllWith(rest, [&](const text::RegexMatch& m) {
        // The "#" and "w:" prefixes keep the kinds apart: "Buy 3 eggs" gives "w:buy", "#3" and
        // "w:eggs".
        ++counts["#" + std::string(m.group())];
        return std::string(" ");
    });
    for (const auto& m : word.findAll(words))
        ++counts["w:" + text::foldCase(m.group())];
    return counts;
}

}  // namespace

const std::string& system() {
    // Built once on first use, so the returned reference stays valid.
    static const std::string text = utilitySystemPrompt(
        "Task: format this part of a note with Markdown: headings, lists, task boxes, and tables "
        "where they help.\nNever change, add, or remove a word, number, name, or date. Change "
        "only the formatting.\nKeep links, [thought:id] markers, and code exactly as they "
        "are.\nReply with the formatted text only, without a code fence.");
    return text;
}

std::string userText(std::string_view section) {
    return "Section to format:\n\n" + std::string(section);
}

std::optional<std::string> preview(std::string_view streamed) {
    static const Regex leading(R"(^```(?:markdown|md)?[ \t]*\r?\n)",
                               {.syntax = RegexSyntax::EcmaScript});
    // Hides a closing fence that has only partly arrived: "```md", "# Plan" and "``" on three
    // lines show as "# Plan". A lone "```" leaves nothing and gives none.
    static const Regex trailing(R"(\r?\n?`{1,3}[ \t]*$)", {.syntax = RegexSyntax::EcmaScript});
    const std::string cleaned(
        text::jsTrim(trailing.replaceFirst(leading.replaceFirst(streamed, ""), "")));
    if (cleaned.empty())
        return std::nullopt;
    return cleaned;
}

std::optional<std::string> finalText(std::string_view answer) {
    static const Regex fenced(R"(^```(?:markdown|md)?\s*([\s\S]*?)\s*```$)",
                              {.syntax = RegexSyntax::EcmaScript});
    std::string text(text::jsTrim(answer));
    // Unwraps only when the fence encloses the whole answer; a code block in the middle of the
    // text stays.
    if (const auto m = fenced.fullMatch(text))
        text = std::string(text::jsTrim(m->group(1)));
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<std::string> accept(std::string_view result, std::string_view section) {
    const std::string trimmed(text::jsTrim(result));
    if (trimmed.empty())
        return std::nullopt;
    const auto have = tokenCounts(trimmed);
    for (const auto& [token, count] : tokenCounts(section)) {
        const auto it = have.find(token);
        // If the section has "not" twice and the result once, the result is rejected. Extra tokens
        // are ignored, and an empty section accepts any non-blank result.
        if (it == have.end() || it->second < count)
            return std::nullopt;
    }
    return trimmed;
}

}  // namespace kestrova::ai::AiFormatStep
