// The check of the tables in a proposed text: row widths first, then one evaluation of every
// formula by the table formula engine.
#include <cmath>
#include <set>

#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "document/formulas/table_formula_engine.h"
#include "features/ai/harness/tables/ai_markdown_tables.h"

namespace kestrova::ai {

namespace {

namespace F = formulas;
using AiMarkdownTables::columnLetters;

// At most this many rows of the wrong width are quoted in the problem text; the rest are only
// counted.
constexpr int kWidthIssues = 5;
constexpr int kListed = 24;
// A range with more cells than this is still evaluated, but its cells are not searched for text
// that looks like a number.
constexpr long long kRangeCells = 400;

// Decides which formula errors become problems, and so block the proposal. An error with another
// code is listed with the computed values instead, where the model can read it.
bool blocks(F::FormulaErrorCode code) {
    using C = F::FormulaErrorCode;
    return code == C::syntax || code == C::name || code == C::reference || code == C::cycle ||
           code == C::limit;
}

std::string errorText(const F::FormulaError& e) {
    return std::string(e.label()) + " " + e.message;
}

// The order matters: whatever passes the first four tests is taken as a number, so a further kind
// of value needs its own test above the last line.
std::string valueText(const F::FormulaValue& v) {
    if (v.isError())
        return errorText(v.asError());
    if (v.isEmpty())
        return "(empty)";
    if (v.isBoolean())
        return v.asBoolean() ? "TRUE" : "FALSE";
    if (v.isText())
        return "\"" + v.asText() + "\"";
    return F::formatFormulaNumber(v.asNumber());
}

// White space at the ends is ignored. "5.", ".5" and "-1e3" pass, while "5%", "1 000" and "3 kg"
// do not.
bool isPlainNumber(std::string_view text) {
    static const text::Regex re(R"(^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$)",
                                {.syntax = text::RegexSyntax::EcmaScript});
    const std::string t(text::trim(text));
    if (!re.search(t))
        return false;
    // The pattern lets any exponent through, so "1e999" matches but overflows to infinity and is
    // refused here.
    return std::isfinite(std::strtod(t.c_str(), nullptr));
}

// Joins the first kListed items and counts the others: 26 items give 24 of them and then "… and 2
// more".
std::string joinCapped(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < kListed; ++i)
        out += (i > 0 ? std::string(separator) : "") + items[i];
    if (items.size() > kListed)
        out += std::string(separator) + "… and " + std::to_string(items.size() - kListed) + " more";
    return out;
}

std::string rowText(const std::vector<std::string>& cells) {
    std::string row = "| ";
    for (std::size_t i = 0; i < cells.size(); ++i)
        row += (i > 0 ? " | " : "") + cells[i];
    row += " |";
    // The ellipsis is one UTF-16 unit, so a clipped row stays within the limit of 60.
    if (text::utf16Length(row) > 60)
        row = clipUnits(row, 59) + "…";
    return row;
}

// Runs in two stages, and the second relies on the first: once all rows are as wide as the header,
// the formulas are evaluated. Blocking errors go to check.problems, while results and hints go to
// notes, which checkTables joins. The table needs at least its header row, because front() is read
// at once.
void checkTable(const AiMarkdownTable& table, std::size_t tableIndex, const std::string& name,
                AiTableCheck& check, std::vector<std::string>& notes) {
    const std::size_t h = table.front().size();
    std::vector<std::string> issues;
    for (std::size_t r = 1; r < table.size(); ++r) {
        if (table[r].size() != h) {
            // Rows are numbered from 1 with the header as row 1, so index 1 is reported as "row
            // 2". Formula references count the same way.
            issues.push_back("row " + std::to_string(r + 1) + " (" + rowText(table[r]) + ") has " +
                             std::to_string(table[r].size()));
        }
    }
    if (!issues.empty()) {
        std::string header;
        for (std::size_t i = 0; i < h; ++i)
            header += (i > 0 ? ", " : "") + table.front()[i];
        std::string listed;
        for (std::size_t i = 0; i < issues.size() && i < kWidthIssues; ++i)
            listed += (i > 0 ? "; " : "") + issues[i];
        if (issues.size() > kWidthIssues)
            listed += "; … and " + std::to_string(issues.size() - kWidthIssues) + " more";
        check.problems.push_back(name + "'s header has " + std::to_string(h) + " cells (" + header +
                                 "), but " + listed + ". Give every row " + std::to_string(h) +
                                 " cells, an empty one as \"|  |\". Header is row 1.");
        // The formula stage reads h cells from each row, so a shorter row would be read past its
        // end.
        return;
    }
    bool anyFormula = false;
    F::TableFormulaGrid grid;
    for (std::size_t r = 0; r < table.size(); ++r) {
        std::vector<F::TableFormulaCell> row;
        for (std::size_t c = 0; c < h; ++c) {
            const std::string& cellText = table[r][c];
            // The id is the row and column counted from 0, so cell B3 is "2:1". The engine's
            // results and parsed formulas are looked up by it below, and it also marks the cells
            // already noted.
            F::TableFormulaCell cell{std::to_string(r) + ":" + std::to_string(c), cellText,
                                     std::nullopt};
            // The "=" must be the very first character; with a space before it the cell stays
            // text.
            if (!cellText.empty() && cellText.front() == '=') {
                cell.formula = F::TableCellFormula{cellText};
                anyFormula = true;
            }
            row.push_back(std::move(cell));
        }
        grid.push_back(std::move(row));
    }
    // A table without formulas never reaches the engine and adds no notes, even if its cells mix
    // digits and units.
    if (!anyFormula)
        return;
    const F::TableFormulaEngine engine(grid, "ai-check-" + std::to_string(tableIndex));
    // Turns indexes from 0 into the name used in messages: ref(1, 0) is "A2".
    const auto ref = [](int r, int c) { return columnLetters(c) + std::to_string(r + 1); };
    std::vector<std::string> computed;
    std::vector<std::string> textCells;
    std::set<std::string> recorded;
    // Notes a cell that a formula refers to when it holds a digit but is not a plain number: "12
    // kg" is noted, "total" and "12" are not. References may point outside the table, so the
    // bounds are checked before the grid is read.
    const auto inspect = [&](int r, int c) {
        if (r < 0 || c < 0 || r >= static_cast<int>(table.size()) || c >= static_cast<int>(h))
            return;
        const auto& cell = grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        if (cell.formula)
            return;
        if (cell.text.find_first_of("0123456789") == std::string::npos)
            return;
        // The insert runs only for cells that are not plain numbers, and it fails for a cell noted
        // before, so one used by several formulas is listed once.
        if (isPlainNumber(cell.text) || !recorded.insert(cell.id).second)
            return;
        textCells.push_back(ref(r, c) + " \"" + cell.text + "\"");
    };
    for (std::size_t r = 0; r < grid.size(); ++r) {
        for (std::size_t c = 0; c < h; ++c) {
            const auto& cell = grid[r][c];
            if (!cell.formula)
                continue;
            const auto& value = engine.valueFor(cell.id);
            const std::string where = ref(static_cast<int>(r), static_cast<int>(c));
            if (value.isError() && blocks(value.asError().code)) {
                check.problems.push_back(name + ", " + where + " " + cell.text + ": " +
                                         errorText(value.asError()) + ".");
                // The cells behind a blocked formula are not inspected, as the formula has to be
                // rewritten first.
                continue;
            }
            computed.push_back(where + " " + cell.text + " → " + valueText(value));
            const auto parsed = engine.formulas().find(cell.id);
            if (parsed == engine.formulas().end())
                continue;
            for (const auto& reference : parsed->second.references)
                inspect(reference.row, reference.column);
            for (const auto& range : parsed->second.ranges) {
                // The cast makes the product 64-bit. A1:D100 has 100 * 4 = 400 cells and is still
                // searched; A1:D101 has 404 and is skipped.
                const long long cellsInRange =
                    static_cast<long long>(range.maxRow() - range.minRow() + 1) *
                    (std::max(range.first.column, range.last.column) -
                     std::min(range.first.column, range.last.column) + 1);
                if (cellsInRange > kRangeCells)
                    continue;
                for (int rr = range.minRow(); rr <= range.maxRow(); ++rr) {
                    // The first corner of a range may lie to the right of the last, so the columns
                    // are put in order here.
                    for (int cc = std::min(range.first.column, range.last.column);
                         cc <= std::max(range.first.column, range.last.column); ++cc)
                        inspect(rr, cc);
                }
            }
        }
    }
    if (!computed.empty())
        notes.push_back(name + " calculates:\n" + joinCapped(computed, "\n"));
    if (!textCells.empty()) {
        notes.push_back(
            "Read as text, not numbers, so the formulas skip them: " + joinCapped(textCells, ", ") +
            ". Write a plain number: digits, a \".\" for decimals, no spaces, units, "
            "or \"%\".");
    }
}

}  // namespace

// A lone table is called "The table"; with several, the names count from 1 in the order they were
// found. Text without tables gives an empty check.
AiTableCheck checkTables(std::string_view text) {
    AiTableCheck check;
    const auto tables = AiMarkdownTables::tables(text);
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string name =
            tables.size() == 1 ? std::string("The table") : "Table " + std::to_string(i + 1);
        checkTable(tables[i], i, name, check, notes);
    }
    for (std::size_t i = 0; i < notes.size(); ++i)
        check.notes += (i > 0 ? "\n" : "") + notes[i];
    return check;
}

}  // namespace kestrova::ai
