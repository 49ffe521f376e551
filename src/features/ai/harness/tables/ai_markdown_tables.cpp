/*
 * Finds Markdown tables in text and turns them into rows of plain cell strings, either for a whole
 * text or as the span around one line of a note. A table is a header row starting with a pipe, a
 * separator line below it and the pipe rows that follow. Row splitting handles escaped pipes and
 * links, then passes each piece on to be stripped of formatting, except that formulas keep their
 * operators. Small helpers name columns by letter and word the results of a table check.
 */
#include "features/ai/harness/tables/ai_markdown_tables.h"

#include "core/text/regex.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {

namespace {

text::Regex ecma(std::string_view pattern) {
    return text::Regex(pattern, {.syntax = text::RegexSyntax::EcmaScript});
}

// Accepts lines such as "|---|:-:|". The outer pipes are optional, so a bare "---" matches too;
// callers must check the header line as well.
const text::Regex& separatorPattern() {
    static const auto re = ecma(R"(^\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?$)");
    return re;
}
const text::Regex& formulaPattern() {
    static const auto re = ecma(R"(^(\*\*)?(=.*?)(\*\*)?$)");
    return re;
}
const text::Regex& emphasisPattern() {
    // The marker must follow a non-word character or the start, and a non-word character or the
    // end must come after it. So "a *b* c" loses its asterisks while "snake_case_name" stays
    // whole.
    static const auto re = ecma(R"((^|\W)[*_]([^*_]+)[*_](?=\W|$))");
    return re;
}

// Accepts both line endings: "a\r\nb\n" gives "a", "b" and a last empty line. A carriage return
// without a newline after it stays in the text.
std::vector<std::string> splitLines(std::string_view input) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n')
            continue;
        if (input[i] == '\n') {
            lines.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(input[i]);
        }
    }
    lines.push_back(std::move(current));
    return lines;
}

std::string removeAll(std::string s, std::string_view what) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, copied)) {
        out.append(s, copied, pos - copied);
        copied = pos + what.size();
    }
    out.append(s, copied, std::string::npos);
    return out;
}

}  // namespace

bool looksLikeTableRow(std::string_view line) {
    const auto rest = text::trimLeft(line);
    return !rest.empty() && rest.front() == '|';
}

bool AiMarkdownTables::isSeparatorLine(std::string_view line) {
    return separatorPattern().search(text::trim(line)).has_value();
}

std::string AiMarkdownTables::cellText(std::string_view cell) {
    const std::string trimmed(text::trim(cell));
    // Bold marks around a formula must be on both sides or neither. "**=A1**" becomes "=A1", while
    // "**=A1" is handled as plain text below.
    if (const auto m = formulaPattern().search(trimmed); m && m->matched(1) == m->matched(3)) {
        std::string formula;
        const auto body = m->group(2);
        for (std::size_t i = 0; i < body.size(); ++i) {
            // Undoes Markdown escapes, so "=A1\*B1" becomes "=A1*B1". A single backslash at the
            // very end is kept.
            if (body[i] == '\\' && i + 1 < body.size())
                ++i;
            formula.push_back(body[i]);
        }
        return std::string(text::trim(formula));
    }
    std::string plain = trimmed;
    // The double markers go first, so that the emphasis pattern meets only single ones.
    for (const std::string_view marker : {"**", "__", "~~", "`"})
        plain = removeAll(plain, marker);
    plain = emphasisPattern().replaceAll(plain, "$1$2");
    return std::string(text::trim(plain));
}

std::vector<std::string> AiMarkdownTables::cells(std::string_view row) {
    std::string_view line = text::trim(row);
    if (!line.empty() && line.front() == '|')
        line.remove_prefix(1);
    // A final "\|" is cell content, not the closing border, so it is kept for the loop to
    // unescape.
    if (!line.empty() && line.back() == '|' && !(line.size() >= 2 && line[line.size() - 2] == '\\'))
        line.remove_suffix(1);
    std::vector<std::string> out;
    std::string current;
    bool inLink = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Checked before the link cases, so an escaped pipe is unescaped inside a link too. The
        // row "| a \| b | c |" gives the cells "a | b" and "c".
        if (c == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            current.push_back('|');
            // Pipes inside "[[page|label]]" don't split the cell. Without a closing "]]" further
            // on, the brackets are ordinary text, otherwise one stray "[[" would swallow the rest
            // of the row.
            ++i;
        } else if (!inLink && line.compare(i, 2, "[[") == 0 &&
                   line.find("]]", i + 2) != std::string_view::npos) {
            current += "[[";
            inLink = true;
            ++i;
        } else if (inLink && line.compare(i, 2, "]]") == 0) {
            current += "]]";
            inLink = false;
            ++i;
        } else if (c == '|' && !inLink) {
            out.push_back(cellText(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last cell has no pipe after it, so it is added here; an empty row therefore gives one
    // empty cell.
    out.push_back(cellText(current));
    return out;
}

std::vector<AiMarkdownTable> AiMarkdownTables::tables(std::string_view input) {
    const auto lines = splitLines(input);
    std::vector<AiMarkdownTable> out;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (!(looksLikeTableRow(lines[i]) && i + 1 < lines.size() &&
              isSeparatorLine(lines[i + 1]))) {
            ++i;
            continue;
        }
        AiMarkdownTable table{cells(lines[i])};
        // Skips the header and the separator, which is not kept as a row. Rows are not padded, so
        // they can differ in length.
        i += 2;
        while (i < lines.size() && looksLikeTableRow(lines[i]))
            table.push_back(cells(lines[i++]));
        out.push_back(std::move(table));
    }
    return out;
}

// Lines count from 1. The line may be anywhere in the table, since the search widens both ways
// over neighbouring pipe rows.
std::optional<AiMarkdownTableSpan> AiMarkdownTables::spanAt(const AiNoteLines& lines, int line) {
    if (line < 1 || line > lines.count() || !looksLikeTableRow(lines.line(line)))
        return std::nullopt;
    int first = line;
    while (first > 1 && looksLikeTableRow(lines.line(first - 1)))
        --first;
    int last = line;
    while (last < lines.count() && looksLikeTableRow(lines.line(last + 1)))
        ++last;
    // The length check must come first: with a single row, the line after it may not exist.
    if (last - first < 1 || !isSeparatorLine(lines.line(first + 1)))
        return std::nullopt;
    AiMarkdownTableSpan span{first, last, ""};
    for (int i = first; i <= last; ++i)
        span.text += (i > first ? "\n" : "") + lines.line(i);
    return span;
}

// Takes a column counted from 0 and has no zero digit, hence the n - 1 in both places: 0 gives
// "A", 25 "Z", 26 "AA" and 27 "AB". A negative column gives an empty string.
std::string AiMarkdownTables::columnLetters(int column) {
    std::string out;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
    return out;
}

Json tableCheckError(const AiTableCheck& check) {
    std::string message = "Nothing was shown to the user. Fix these formulas and call again:";
    for (const auto& p : check.problems)
        message += "\n" + p;
    Json j = Json::object();
    j["ok"] = false;
    j["code"] = "invalid_table";
    j["recoverable"] = true;
    j["result"] = message;
    return j;
}

std::string withTableNotes(std::string message, const AiTableCheck& check) {
    if (!check.notes.empty())
        message += "\n" + check.notes;
    return message;
}

}  // namespace kestrova::ai
