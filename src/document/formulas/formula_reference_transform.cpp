/*
 * Maps old row and column indexes to new ones and uses the maps to rewrite references inside a
 * formula's text. A source is scanned into regions, each region becomes edits through the row map
 * and the column map, and the edits are spliced into the text. Offsets are UTF-16 units of the old
 * source throughout. The result is parsed again, and one that breaks a limit is refused with an
 * exception.
 */
#include "document/formulas/formula_reference_transform.h"

#include <algorithm>

namespace kestrova::formulas {

namespace {

constexpr int kMaxAreas = 512;

FormulaError limitError(std::string message) {
    return FormulaError{FormulaErrorCode::limit, std::move(message), std::nullopt, false};
}

bool outside(const FormulaReference& r, int rows, int columns) {
    return r.row < 0 || r.row >= rows || r.column < 0 || r.column >= columns;
}

}  // namespace

FormulaAxisTransform FormulaAxisTransform::identity(int length) {
    if (length < 0) {
        throw std::invalid_argument("Axis length must be nonnegative");
    }
    FormulaAxisTransform t;
    for (int i = 0; i < length; ++i) {
        t.mapping_.emplace_back(i);
    }
    return t;
}

// An index equal to the length appends. With length 3 and index 1 the map is 0, 2, 3, and length()
// still reports the old 3.
FormulaAxisTransform FormulaAxisTransform::insertion(int length, int index) {
    if (length < 0 || index < 0 || index > length) {
        throw std::invalid_argument("Invalid axis insertion");
    }
    FormulaAxisTransform t;
    for (int i = 0; i < length; ++i) {
        t.mapping_.emplace_back(i < index ? i : i + 1);
    }
    // No old index maps to the new line, so it is recorded apart; axisRuns needs it to let a range
    // grow.
    t.insertedSpans_.emplace_back(index, index);
    return t;
}

FormulaAxisTransform FormulaAxisTransform::deletion(int length, int count, int start) {
    // Comparing start with length - count avoids the sum start + count, which could overflow, and
    // also rejects a count above the length, since the difference is then negative.
    if (length < 0 || start < 0 || count < 1 || start > length - count) {
        throw std::invalid_argument("Invalid axis deletion");
    }
    FormulaAxisTransform t;
    for (int i = 0; i < length; ++i) {
        if (i < start) {
            t.mapping_.emplace_back(i);
        } else if (i < start + count) {
            // A deleted index maps to nothing. With length 5, count 2 and start 1 the map is 0,
            // none, none, 1, 2.
            t.mapping_.emplace_back(std::nullopt);
        } else {
            t.mapping_.emplace_back(i - count);
        }
    }
    return t;
}

FormulaAxisTransform FormulaAxisTransform::move(int length, int count, int start, int target) {
    if (length < 0 || start < 0 || count < 1 || start > length - count || target < 0 ||
        target > length) {
        throw std::invalid_argument("Invalid axis move");
    }
    if (start <= target && target <= start + count) {
        return identity(length);
    }
    std::vector<int> order;
    for (int i = 0; i < length; ++i) {
        if (i < start || i >= start + count) {
            order.push_back(i);
        }
    }
    // The block is no longer in order, so a target behind it slides down by count. Moving 1 line
    // from 0 to target 3 in a length of 5 inserts at 2 and gives the order 1, 2, 0, 3, 4.
    const int at = start < target ? target - count : target;
    std::vector<int> block;
    for (int i = start; i < start + count; ++i) {
        block.push_back(i);
    }
    order.insert(order.begin() + at, block.begin(), block.end());
    FormulaAxisTransform t;
    t.mapping_.resize(length);
    for (int position = 0; position < length; ++position) {
        // order lists old indexes by new position and the map is its inverse: in that example old
        // 0 goes to 2, 1 to 0 and 2 to 1.
        t.mapping_[order[position]] = position;
    }
    return t;
}

std::optional<int> FormulaAxisTransform::map(long long index) const {
    if (index < 0 || index >= static_cast<long long>(mapping_.size())) {
        return std::nullopt;
    }
    return mapping_[static_cast<std::size_t>(index)];
}

std::vector<std::pair<int, int>> axisRuns(const FormulaAxisTransform& axis, int a, int b) {
    std::vector<int> mapped;
    for (int i = std::min(a, b); i <= std::max(a, b); ++i) {
        if (const auto to = axis.map(i)) {
            mapped.push_back(*to);
        }
    }
    if (mapped.empty()) {
        return {};
    }
    // A move can map ascending old indexes out of order, and the run building below relies on
    // sorted input.
    std::sort(mapped.begin(), mapped.end());
    std::vector<std::pair<int, int>> runs;
    for (const int x : mapped) {
        if (!runs.empty() && runs.back().second + 1 == x) {
            runs.back().second = x;
        } else {
            runs.emplace_back(x, x);
        }
    }
    const int lowest = mapped.front();
    const int highest = mapped.back();
    // An inserted line joins only between surviving ends. Inserting at 2 turns old 1..2 into 1 and
    // 3, the span 2..2 fills the gap and the merge gives 1..3. Inserting at 1 gives 2..3, the
    // clipped span is empty and the range does not grow.
    for (const auto& [s, e] : axis.insertedSpans()) {
        const int first = std::max(s, lowest);
        const int last = std::min(e, highest);
        if (first <= last) {
            runs.emplace_back(first, last);
        }
    }
    std::sort(runs.begin(), runs.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& run : runs) {
        if (!merged.empty() && run.first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, run.second);
        } else {
            merged.push_back(run);
        }
    }
    return merged;
}

std::string referenceText(const FormulaReference& reference, int row, int column) {
    std::string letters;
    // Column letters have no zero digit, hence the minus one before each division. Column 27
    // starts as c = 28, gives B, goes on with 1, gives A, and reads AB.
    for (long long c = static_cast<long long>(column) + 1; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return (reference.absoluteColumn ? "$" : "") + letters + (reference.absoluteRow ? "$" : "") +
           std::to_string(static_cast<long long>(row) + 1);
}

FormulaReferenceScan FormulaReferenceTransformer::scanReferences(std::string_view source) const {
    FormulaReferenceScan scan;
    const std::u16string s = toUtf16(source);
    // Text without a leading equals sign yields an error rather than an empty scan, so callers
    // must filter out plain cell text.
    if (s.empty() || s[0] != u'=' || static_cast<int>(s.size()) > limits_.maxSourceLength) {
        scan.error = limitError("Cannot safely scan this formula source");
        return scan;
    }
    std::vector<FormulaToken> tokens;
    try {
        tokens = tokenizeFormula(s, limits_, true);
    } catch (const FormulaParseFailure& f) {
        scan.error = f.error;
        return scan;
    }
    auto read = [](const FormulaToken& token) -> std::optional<FormulaReference> {
        try {
            return parseReferenceToken(token);
        } catch (const FormulaParseFailure&) {
            return std::nullopt;
        }
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != FormulaTokenKind::reference) {
            continue;
        }
        FormulaReferenceRegion region;
        region.first = read(tokens[i]);
        region.start = tokens[i].start;
        if (i + 2 < tokens.size() && tokens[i + 1].kind == FormulaTokenKind::symbol &&
            tokens[i + 1].text == ":" && tokens[i + 2].kind == FormulaTokenKind::reference) {
            region.second = read(tokens[i + 2]);
            if (!region.second) {
                // One unreadable end spoils the range: without first, the table rewriter replaces
                // the whole region by #REF!.
                region.first.reset();
            }
            region.end = tokens[i + 2].end;
            // Skips the colon and the second end so they do not form another region. A1:B2:C3
            // gives the regions A1:B2 and C3.
            i += 2;
        } else {
            region.end = tokens[i].end;
        }
        scan.regions.push_back(std::move(region));
    }
    return scan;
}

FormulaSourceTransformation FormulaReferenceTransformer::transformSource(
    std::string_view source, const RegionRewriter& rewriteRegion) const {
    const FormulaReferenceScan scan = scanReferences(source);
    if (scan.error) {
        throw FormulaReferenceTransformException(*scan.error);
    }
    const std::u16string s = toUtf16(source);
    std::vector<FormulaSourceEdit> kept;
    long long length = static_cast<long long>(s.size());
    for (const FormulaReferenceRegion& region : scan.regions) {
        for (FormulaSourceEdit& edit : rewriteRegion(region)) {
            // Edits that restate the old text are dropped, so a rewriter may answer with unchanged
            // text and the returned list holds real changes only.
            if (toUtf8(std::u16string_view(s).substr(edit.start, edit.end - edit.start)) ==
                edit.replacement) {
                continue;
            }
            length +=
                static_cast<long long>(toUtf16(edit.replacement).size()) - (edit.end - edit.start);
            kept.push_back(std::move(edit));
        }
    }
    if (length > limits_.maxSourceLength) {
        throw FormulaReferenceTransformException(
            limitError("This change would make a formula too long"));
    }
    if (kept.empty()) {
        // Hands back the original bytes; a trip through UTF-16 would replace malformed ones by
        // U+FFFD.
        return FormulaSourceTransformation{std::string(source), {}};
    }
    std::u16string out;
    int at = 0;
    // Copies the gap before each edit, then its replacement. The position only moves forward, so a
    // rewriter must return edits in ascending order without overlap.
    for (const FormulaSourceEdit& edit : kept) {
        out.append(s, at, edit.start - at);
        out += toUtf16(edit.replacement);
        at = edit.end;
    }
    out.append(s, at);
    FormulaSourceTransformation result{toUtf8(out), std::move(kept)};
    // Splitting ranges can add tokens. Only a limit error refuses the result; a syntax error may
    // already have been in the source, so it passes.
    const ParsedFormula parsed = FormulaParser(limits_).parse(result.source);
    if (parsed.error && parsed.error->code == FormulaErrorCode::limit) {
        throw FormulaReferenceTransformException(*parsed.error);
    }
    return result;
}

FormulaSourceTransformation FormulaReferenceTransformer::transformForTable(
    std::string_view source, const FormulaTableTransform& change) const {
    const std::u16string s = toUtf16(source);
    return transformSource(source, [&](const FormulaReferenceRegion& region) {
        return rewriteRegionForTable(s, region, change);
    });
}

std::vector<FormulaSourceEdit> rewriteRegionForTable(std::u16string_view source,
                                                     const FormulaReferenceRegion& region,
                                                     const FormulaTableTransform& change) {
    const int rows = change.rows.length();
    const int columns = change.columns.length();
    const FormulaSourceEdit wholeRef{region.start, region.end, "#REF!"};
    if (!region.first || outside(*region.first, rows, columns) ||
        (region.second && outside(*region.second, rows, columns))) {
        return {wholeRef};
    }
    const FormulaReference& first = *region.first;
    auto own = [&](const FormulaReference& r) {
        return toUtf8(source.substr(r.start, r.end - r.start));
    };
    if (!region.second) {
        const auto row = change.rows.map(first.row);
        const auto column = change.columns.map(first.column);
        if (!row || !column) {
            return {FormulaSourceEdit{first.start, first.end, "#REF!"}};
        }
        if (*row == first.row && *column == first.column) {
            // Returns the text as written instead of a fresh spelling, so transformSource sees no
            // change.
            return {FormulaSourceEdit{first.start, first.end, own(first)}};
        }
        return {FormulaSourceEdit{first.start, first.end, referenceText(first, *row, *column)}};
    }
    const FormulaReference& second = *region.second;
    const auto rowRuns = axisRuns(change.rows, first.row, second.row);
    const auto columnRuns = axisRuns(change.columns, first.column, second.column);
    if (rowRuns.empty() || columnRuns.empty()) {
        return {wholeRef};
    }
    if (rowRuns.size() * columnRuns.size() > static_cast<std::size_t>(kMaxAreas)) {
        throw FormulaReferenceTransformException(
            limitError("This move would split a formula into too many areas"));
    }
    // A range written from its larger end to its smaller keeps that direction. A3:A1 with a row
    // inserted at index 1 covers rows 0..3 and becomes A4:A1.
    const bool rowsBackwards = second.row < first.row;
    const bool columnsBackwards = second.column < first.column;
    auto ends = [](const std::pair<int, int>& run, bool backwards) {
        return backwards ? std::pair{run.second, run.first} : run;
    };
    if (rowRuns.size() == 1 && columnRuns.size() == 1) {
        const auto [r1, r2] = ends(rowRuns[0], rowsBackwards);
        const auto [c1, c2] = ends(columnRuns[0], columnsBackwards);
        return {FormulaSourceEdit{first.start, first.end, referenceText(first, r1, c1)},
                FormulaSourceEdit{second.start, second.end, referenceText(second, r2, c2)}};
    }
    // The parentheses hold the pieces together as one operand in the place of the range. Moving
    // row 0 to target 3 turns A1:A2 into (A1:A1,A3:A3).
    std::string areas = "(";
    for (const auto& rowRun : rowRuns) {
        for (const auto& columnRun : columnRuns) {
            const auto [r1, r2] = ends(rowRun, rowsBackwards);
            const auto [c1, c2] = ends(columnRun, columnsBackwards);
            if (areas.size() > 1) {
                areas += ",";
            }
            areas += referenceText(first, r1, c1) + ":" + referenceText(second, r2, c2);
        }
    }
    return {FormulaSourceEdit{region.start, region.end, areas + ")"}};
}

}  // namespace kestrova::formulas
