/*
 * Splits a note's text into lines once, in fromText, and answers the later lookups from that
 * stored list, counting lines from 1. Lengths are measured in UTF-16 code units while the strings
 * hold UTF-8, so sizes go through utf16Length and cuts through clipUnits. excerptFrom takes its
 * range from window and then applies the budget again to the finished rows.
 */
#include "features/ai/harness/library/ai_note_lines.h"

#include <unicode/uchar.h>

#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/retrieval/services/search_scoring.h"

namespace kestrova::ai {

namespace {

bool isBlank(std::string_view line) {
    return text::trim(line).empty();
}

// Needs one to six # at the very start, then whitespace and some text: "## Plan" matches, "#tag"
// and an indented heading do not. The static is compiled on first use and shared by later calls.
const text::Regex& headingPattern() {
    static const text::Regex re(R"(^#{1,6}\s+\S)", {.syntax = text::RegexSyntax::EcmaScript});
    return re;
}

// Group 1 captures the mark that taskCounts reads. A mark added here needs a branch there, or it
// counts as done.
const text::Regex& taskPattern() {
    static const text::Regex re(R"(^\s*[-*+]\s+\[( |x|X|-)\])",
                                {.syntax = text::RegexSyntax::EcmaScript});
    return re;
}

}  // namespace

bool isLetterOrDigit(char32_t c) {
    return u_isalnum(static_cast<UChar32>(c)) != 0;
}

std::string squeezeWhitespace(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    bool pendingSpace = false;
    for (const auto cp : text::CodePoints(input)) {
        if (cp.valid && text::isWhitespace(cp.codePoint)) {
            pendingSpace = true;
            continue;
        }
        // The space is written just before the next visible character, so runs at either end leave
        // nothing: "  a \n b " gives "a b". Bytes that do not decode are copied as they are.
        if (pendingSpace && !out.empty())
            out.push_back(' ');
        pendingSpace = false;
        out.append(input.substr(cp.offset, cp.size));
    }
    return out;
}

std::string clipUnits(std::string_view input, std::size_t units) {
    return std::string(input.substr(0, text::utf16ToUtf8Offset(input, units)));
}

std::string lineSnippet(std::string_view input) {
    std::string s = squeezeWhitespace(input);
    if (text::utf16Length(s) <= 160)
        return s;
    return clipUnits(s, 159) + "…";
}

AiNoteLines AiNoteLines::fromText(std::string_view input) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The \r of a "\r\n" pair is dropped and the \n ends the line on the next pass; a lone \r
        // stays in the text.
        if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n')
            continue;
        if (input[i] == '\n') {
            lines.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(input[i]);
        }
    }
    // The text after the last newline is a line too, even when empty, so "" gives one blank line
    // that the loop below removes.
    lines.push_back(std::move(current));
    while (!lines.empty() && isBlank(lines.back()))
        lines.pop_back();
    std::size_t first = 0;
    while (first < lines.size() && isBlank(lines[first]))
        ++first;
    AiNoteLines result;
    result.lines_.assign(std::make_move_iterator(lines.begin() + static_cast<long>(first)),
                         std::make_move_iterator(lines.end()));
    return result;
}

std::string AiNoteLines::text() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0)
            out.push_back('\n');
        out += lines_[i];
    }
    return out;
}

std::optional<AiLineWindow> AiNoteLines::window(int start, int maxCharacters, int maxLines,
                                                std::optional<int> to) const {
    const int n = count();
    if (n == 0 || start > n)
        return std::nullopt;
    start = std::max(start, 1);
    const int last = start + std::max(maxLines, 1) - 1;
    // An end before start or past the note is pulled into start..n, so the next clamp gets ordered
    // bounds. With n = 10, start = 3, maxLines = 4 and to = 5, last is 6 and both bound and end
    // are 5.
    const int bound = std::clamp(to.value_or(last), start, n);
    const int end = std::clamp(last, start, bound);
    std::size_t total = text::utf16Length(line(start));
    int taken = start;
    for (int i = start + 1; i <= end; ++i) {
        // The 1 is the newline between lines. The first line was counted without a check, so it is
        // returned even when it alone exceeds maxCharacters.
        const std::size_t next = total + 1 + text::utf16Length(line(i));
        if (next > static_cast<std::size_t>(std::max(maxCharacters, 0)))
            break;
        total = next;
        taken = i;
    }
    return AiLineWindow{start, taken};
}

std::optional<AiNumberedLine> AiNoteLines::firstTextLine() const {
    for (int i = 1; i <= count(); ++i) {
        if (!isBlank(line(i)))
            return AiNumberedLine{i, line(i)};
    }
    return std::nullopt;
}

std::optional<AiNumberedLine> AiNoteLines::bestMatch(std::string_view query) const {
    std::optional<AiNumberedLine> best;
    double bestScore = 0.0;
    for (int i = 1; i <= count(); ++i) {
        if (isBlank(line(i)))
            continue;
        const double score = retrieval::queryTokenCoverage(query, line(i));
        if (score > bestScore) {
            bestScore = score;
            best = AiNumberedLine{i, line(i)};
        }
    }
    return best;
}

std::vector<AiNumberedLine> AiNoteLines::headings() const {
    std::vector<AiNumberedLine> out;
    for (int i = 1; i <= count(); ++i) {
        if (headingPattern().search(line(i)))
            out.push_back({i, line(i)});
    }
    return out;
}

AiTaskCounts AiNoteLines::taskCounts() const {
    AiTaskCounts counts;
    for (const auto& l : lines_) {
        const auto m = taskPattern().search(l);
        if (!m)
            continue;
        const auto mark = m->group(1);
        if (mark == " ")
            ++counts.open;
        else if (mark == "-")
            ++counts.dropped;
        else
            ++counts.done;
    }
    return counts;
}

AiNoteExcerpt excerptFrom(const AiNoteLines& lines, int start, int budget) {
    AiNoteExcerpt out{start, "", start};
    const auto w = lines.window(start, budget, 14);
    if (!w)
        return out;
    std::size_t written = 0;
    const auto limit = static_cast<std::size_t>(std::max(budget, 0));
    // window counted bare text, but rows also carry the "<n>: " prefix, so the sum is checked
    // again and the excerpt may stop before w->end.
    for (int n = start; n <= w->end; ++n) {
        const std::string row = std::to_string(n) + ": " + lines.line(n);
        const std::size_t rowUnits = text::utf16Length(row);
        if (written + rowUnits + 1 > limit) {
            // The marker is 19 units long: with limit 100, a first row of 150 is cut to 81 and
            // ends at 100. Because the newline counts, a row of exactly 100 is cut too. A later
            // row that does not fit is left out whole.
            if (written == 0)
                out.text = clipUnits(row, limit > 19 ? limit - 19 : 0) + " … [line truncated]";
            break;
        }
        out.text += row + "\n";
        written += rowUnits + 1;
        out.to = n;
    }
    out.text.resize(text::trimRight(out.text).size());
    return out;
}

std::string openNotesNotice(const std::vector<std::pair<std::string, int>>& entries) {
    if (entries.empty())
        return {};
    std::string out =
        entries.size() == 1
            ? "The open note is not shown here. If the message may be about it, read it before "
              "you search:"
            : "The open notes are not shown here. If the message may be about one, read it "
              "before you search:";
    for (const auto& [label, count] : entries)
        out += "\n- " + label + " (" + std::to_string(count) + " lines)";
    return out;
}

}  // namespace kestrova::ai
