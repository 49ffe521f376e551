// The grammar of edit commands: APPEND, INSERT AFTER <n>, REPLACE <n>, REPLACE TABLE <n>, and
// how each becomes a change anchored on the note's current text, table rows included.
#include <algorithm>

#include "core/text/regex.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/tables/ai_markdown_tables.h"
#include "features/ai/harness/tools/ai_note_proposals.h"

namespace kestrova::ai {

namespace {

using K = AiProposedEditKind;
namespace T = AiMarkdownTables;

// A parsed edit carries either a command or a message: fail leaves the command out, and ok leaves
// the message empty.
AiParsedEdit fail(std::string message) {
    return {std::nullopt, std::move(message)};
}

AiParsedEdit ok(K kind, std::optional<int> line, std::string anchor, std::string text) {
    return {AiEditCommand{kind, line, std::move(anchor), std::move(text)}, ""};
}

bool isBlank(std::string_view s) {
    return text::trim(s).empty();
}

// A carriage return is dropped only in front of a newline; a lone one stays in its line. The
// result has at least one line, and a final newline adds an empty one: "a\n" gives "a" and "".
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

std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i > 0 ? "\n" : "") + lines[i];
    return out;
}

std::string noLine(int n, int count) {
    return "Line " + std::to_string(n) + " does not exist. The note has lines 1 to " +
           std::to_string(count) + ".";
}

std::string spanText(const AiMarkdownTableSpan& s) {
    return std::to_string(s.firstLine) + "-" + std::to_string(s.lastLine);
}

// Serves both REPLACE TABLE and a plain REPLACE whose text turns out to be a table. Any line of
// the table may be named, since the anchor is the text of the whole span.
AiParsedEdit wholeTable(const AiNoteLines& lines, int n, const std::string& text) {
    if (n < 1 || n > lines.count())
        return fail(noLine(n, lines.count()));
    const auto span = T::spanAt(lines, n);
    if (!span)
        return fail("Line " + std::to_string(n) +
                    " is not in a table. Give a line of the table to change; table lines start "
                    "with \"|\".");
    // Two tests work together: exactly one table must be found, which rejects two tables in one
    // text, and every line that is not blank must look like a row, which rejects prose around the
    // table.
    bool onlyRows = true;
    for (const auto& l : splitLines(text))
        onlyRows = onlyRows && (isBlank(l) || looksLikeTableRow(l));
    if (T::tables(text).size() != 1 || !onlyRows)
        return fail(
            "For replace_table, text is the whole new table and nothing else: the header row, the "
            "\"| --- |\" line, then every row, the unchanged ones too.");
    return ok(K::replaceTable, n, span->text, text);
}

std::optional<int> number(std::string_view digits) {
    // Nine digits reach 999999999 at most, which fits an int; a tenth could overflow the sum
    // below. The characters are not checked here, so the caller must pass digits only, as the
    // command pattern ensures.
    if (digits.empty() || digits.size() > 9)
        return std::nullopt;
    int v = 0;
    for (const char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

}  // namespace

AiParsedEdit parseEditCommand(std::string_view commandText, const AiNoteLines& lines) {
    // The pattern wants capitals and single spaces, and the command line goes through
    // squeezeWhitespace before the match. "insert after 3" is refused.
    static const text::Regex lineCommand(R"(^(INSERT AFTER|REPLACE TABLE|REPLACE) ([0-9]+)$)");
    auto all = splitLines(commandText);
    std::size_t first = 0;
    while (first < all.size() && isBlank(all[first]))
        ++first;
    const std::string command = first < all.size() ? squeezeWhitespace(all[first]) : std::string();
    // The min matters when the command text is blank throughout: first then equals the size, and
    // one more would place the start beyond the end.
    std::vector<std::string> rest(all.begin() + static_cast<long>(std::min(first + 1, all.size())),
                                  all.end());
    // Blank lines around the new text are removed, while those between its lines stay. A text of
    // blank lines alone thus counts as missing, and that is reported before the command itself is
    // examined.
    while (!rest.empty() && isBlank(rest.front()))
        rest.erase(rest.begin());
    while (!rest.empty() && isBlank(rest.back()))
        rest.pop_back();
    const std::string text = join(rest);
    if (rest.empty())
        return fail("The new text is missing below the command line.");
    if (command == "APPEND")
        return ok(K::append, std::nullopt, "", text);
    const auto m = lineCommand.search(command);
    const auto n = m ? number(m->group(2)) : std::nullopt;
    if (!m || !n)
        return fail("The first line must be APPEND, INSERT AFTER <line>, or REPLACE <line>.");
    const std::string verb(m->group(1));
    if (verb == "REPLACE TABLE")
        return wholeTable(lines, *n, text);
    const bool replace = verb == "REPLACE";
    if (lines.empty())
        return fail(
            "The note has 0 lines: no text, only its title. There is no line to replace or insert "
            "after. Use command append to add text.");
    int line = *n;
    if (line < 1 || line > lines.count())
        return fail(noLine(line, lines.count()));
    const auto span = T::spanAt(lines, line);
    if (!span) {
        if (replace) {
            if (isBlank(lines.line(line)))
                return fail("Line " + std::to_string(line) +
                            " is empty. Replace a line with text, or use INSERT AFTER.");
            return ok(K::replace, line, lines.line(line), text);
        }
        while (line > 1 && isBlank(lines.line(line)))
            --line;
        // The walk may have ended on a table, and then the whole table is the anchor instead of
        // its one row.
        const auto above = T::spanAt(lines, line);
        return ok(K::insertAfter, line, above ? above->text : lines.line(line), text);
    }
    // From here on the line lies inside a table: a is its header, a + 1 the separator line, and
    // the data rows follow up to e.
    const int a = span->firstLine;
    const int e = span->lastLine;
    std::vector<std::string> rows;
    bool onlyRows = true;
    for (const auto& l : rest) {
        if (isBlank(l))
            continue;
        // A separator line means the text brings a table of its own rather than loose rows, so it
        // clears the flag and the text is handled further below.
        onlyRows = onlyRows && looksLikeTableRow(l) && !T::isSeparatorLine(l);
        rows.push_back(l);
    }
    if (onlyRows) {
        // Row edits are applied to a copy of the table, and the result is issued as a replacement
        // of the whole table, anchored on its current text.
        std::vector<std::string> table;
        for (int i = a; i <= e; ++i)
            table.push_back(lines.line(i));
        const auto at = static_cast<std::size_t>(line - a);
        if (replace) {
            if (line == a + 1)
                return fail("Line " + std::to_string(a + 1) +
                            " is the \"| --- |\" line of the "
                            "table on lines " +
                            spanText(*span) + ". Replace the header (line " + std::to_string(a) +
                            ") or rows after line " + std::to_string(a + 1) + ".");
            // The separator must stay the second line of the table, so exactly one row may take
            // the header's place.
            if (line == a && rows.size() != 1)
                return fail("Line " + std::to_string(line) +
                            " is the header of the table on lines " + spanText(*span) +
                            ". Replace it with one header row.");
            table.erase(table.begin() + static_cast<long>(at));
            table.insert(table.begin() + static_cast<long>(at), rows.begin(), rows.end());
        } else {
            const std::size_t after = line == a ? 2 : at + 1;
            table.insert(table.begin() + static_cast<long>(after), rows.begin(), rows.end());
        }
        return ok(K::replaceTable, line, span->text, join(table));
    }
    // The text is not plain rows here. If it holds one table, the plain REPLACE is treated as
    // REPLACE TABLE; other text would destroy the row structure and is refused.
    if (replace) {
        if (T::tables(text).size() == 1)
            return wholeTable(lines, line, text);
        return fail("Line " + std::to_string(line) + " is a row of the table on lines " +
                    spanText(*span) +
                    ". Give the new row as one Markdown table row starting with \"|\", with as "
                    "many cells as the header. To rewrite the whole table, use command "
                    "replace_table.");
    }
    // Text other than rows can follow the table's last line without harm. After any earlier line
    // it would cut the table in two.
    if (line == e)
        return ok(K::insertAfter, e, span->text, text);
    return fail("Line " + std::to_string(line) + " is inside the table on lines " +
                spanText(*span) +
                ". To add rows there, give them as Markdown table rows starting with \"|\". To add "
                "text after the table, insert after line " +
                std::to_string(e) + ".");
}

std::string describeEditCommand(const AiEditCommand& command) {
    switch (command.kind) {
        case K::append:
            return "Add text at the end of the note.";
        case K::insertAfter:
            return "Insert text after line " + std::to_string(command.line.value_or(0)) + ".";
        case K::replace:
            return "Replace line " + std::to_string(command.line.value_or(0)) + ".";
        // The line number is left out because the change covers the whole table, even when the
        // command named a single row.
        case K::replaceTable:
            return "Update the table.";
    }
    return {};
}

}  // namespace kestrova::ai
