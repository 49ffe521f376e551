// Clean-up of a finished answer: small models copy parts of their prompt into the reply.
#include <string>
#include <vector>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/services/ai_model_output_filter.h"

namespace kestrova::ai {
namespace {

using text::Regex;
using text::RegexSyntax;

// Reduces text to lower-case words with single spaces, so that quoting, punctuation and case do
// not matter when comparing: "What's  new?" becomes "what s new".
std::string comparisonForm(std::string_view text) {
    static const Regex separators(R"([^\p{L}\p{N}]+)");
    return std::string(text::jsTrim(separators.replaceAll(text::toLower(text), " ")));
}

}  // namespace

namespace {

std::string cleaned(std::string_view answer, std::string_view prompt);

}  // namespace

std::string cleanAnswer(std::string_view answer, std::string_view prompt) {
    try {
        return cleaned(answer, prompt);
    } catch (const text::RegexMatchError&) {
        // A reply too large or tangled for the clean-up patterns is kept as written.
        return std::string(text::jsTrim(answer));
    }
}

namespace {

std::string cleaned(std::string_view answer, std::string_view prompt) {
    // The back-reference makes the closing tag match the opening one, and the lazy body stops at
    // the first such tag, so text between two blocks survives.
    static const Regex echoBlock(R"(<(evidence|notes)>[\s\S]*?</\1>)",
                                 {.caseInsensitive = true, .syntax = RegexSyntax::EcmaScript});
    static const Regex headerLine(
        R"(^[ \t]*(Today is (Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday),[^\n]*)"
        R"(|The user has the note "[^"\n]*" open\.|The user has these notes open: "[^\n]*"\.)"
        R"(|The open notes? (is|are) not shown here\.[^\n]*|Reply in (English|Norwegian)\.)[ \t]*$)",
        {.multiline = true, .syntax = RegexSyntax::EcmaScript});
    static const Regex instructionSentence(
        R"(If the user asked about their notes[^.\n]*\.?|Write the answer now[^.\n]*\.( Follow your notes[^.\n]*\.)?)",
        {.syntax = RegexSyntax::EcmaScript});
    static const Regex manyBreaks(R"(\n{3,})", {.syntax = RegexSyntax::EcmaScript});

    // These removals come before the first-line check, so a prompt repeated after an echoed block
    // or header still counts as the first line.
    std::string text = echoBlock.replaceAll(answer, "");
    text = headerLine.replaceAll(text, "");
    text = instructionSentence.replaceAll(text, "");

    const std::string promptForm = comparisonForm(prompt);
    // A prompt of punctuation alone reduces to nothing and would equal a first line such as "---",
    // so the check is skipped.
    if (!promptForm.empty()) {
        const std::string_view body = text::jsTrimLeft(text);
        const std::size_t lineEnd = body.find('\n');
        const std::string_view first = body.substr(0, lineEnd);
        if (comparisonForm(first) == promptForm) {
            // The new string is built before text is assigned, which matters because body is a
            // view into text.
            text = lineEnd == std::string_view::npos ? std::string()
                                                     : std::string(body.substr(lineEnd + 1));
        }
    }
    // Removed lines leave their line breaks behind, so runs of three or more shrink to one blank
    // line.
    text = std::string(text::jsTrim(manyBreaks.replaceAll(text, "\n\n")));
    // If the clean-up takes everything, as when the reply only repeats the prompt, the uncleaned
    // answer is returned instead.
    if (text.empty())
        return std::string(text::jsTrim(answer));
    return text;
}

}  // namespace

}  // namespace kestrova::ai
