/*
 * Matches an anchor text to one line of a note, and escapes formula cells in markdown tables. For
 * matching, lineAnchorCandidates splits a body into lines stripped by plainAnchorText, and
 * findThoughtEditAnchor compares candidates with the anchor in four passes. For tables,
 * escapeFormulaCells goes through the markdown line by line and hands the cells of each table row
 * to formulaCellText. Both halves share the patterns compiled by re.
 */
#include "features/ai/chat/services/ai_thought_edit_anchors.h"

#include <map>
#include <optional>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

// The key is the pointer, not the characters, so pass string literals: a temporary buffer could
// reuse an address and get another pattern back. Returned references stay valid when patterns are
// added, as std::map does not move its nodes.
const text::Regex& re(const char* pattern) {
    // One compiled pattern per literal; the set of literals is fixed in this file.
    static std::map<const char*, text::Regex> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end()) {
        it = compiled.emplace(pattern, text::Regex(pattern)).first;
    }
    return it->second;
}

std::string normalised(std::string_view text) {
    return std::string(text::trim(re(R"(\s+)").replaceAll(text, " ")));
}

}  // namespace

// The marker patterns are tied to the start of the text, so each step relies on the one before it.
// "> - [x] **Read** the [guide](a.md)" loses "> ", "- " and "[x] " in turn, then the link target
// and the bold marks, and ends as "Read the guide".
std::string plainAnchorText(std::string_view line) {
    std::string s(text::trim(line));
    s = re(R"(^#{1,6}\s+)").replaceFirst(s, "");
    s = re(R"(^(?:>\s*)+)").replaceFirst(s, "");
    s = re(R"(^(?:[-*+]|\d+[.)])\s+)").replaceFirst(s, "");
    s = re(R"(^\[(?: |x|X|-)\]\s+)").replaceFirst(s, "");
    s = re(R"(\[([^\]]+)\]\([^)]*\))").replaceAll(s, "$1");
    s = re(R"((\*\*|__|~~|`))").replaceAll(s, "");
    // Double marks are gone by now. An opening mark must stand at the start or after a non-word
    // character, so "snake_case_name" keeps its underscores.
    s = re(R"((^|\W)[*_]([^*_]+)[*_](?=\W|$))").replaceAll(s, "$1$2");
    return std::string(text::trim(s));
}

std::vector<AiThoughtEditAnchorCandidate> lineAnchorCandidates(std::string_view body) {
    std::vector<AiThoughtEditAnchorCandidate> out;
    std::size_t start = 0;
    for (std::size_t index = 0;; ++index) {
        const std::size_t end = body.find('\n', start);
        const std::string_view line = body.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!text::trim(line).empty()) {
            // A line of marks only, such as "**", gives an empty text, which findThoughtEditAnchor
            // skips.
            out.push_back({"line-" + std::to_string(index), plainAnchorText(line)});
        }
        if (end == std::string_view::npos) {
            return out;
        }
        start = end + 1;
    }
}

AiThoughtEditAnchorResult findThoughtEditAnchor(
    std::string_view anchor, const std::vector<AiThoughtEditAnchorCandidate>& candidates) {
    const std::string needle = normalised(anchor);
    if (needle.empty() || candidates.empty()) {
        return AiThoughtEditAnchorMissing{};
    }
    // A later candidate with the same node id overrides the earlier text, in its first place.
    std::vector<std::string> order;
    std::map<std::string, std::string> texts;
    for (const auto& candidate : candidates) {
        if (!texts.contains(candidate.nodeId)) {
            order.push_back(candidate.nodeId);
        }
        texts[candidate.nodeId] = normalised(candidate.text);
    }
    const std::string lowerNeedle = text::toLower(needle);
    const auto exact = [&](const std::string& t) { return t == needle; };
    const auto folded = [&](const std::string& t) { return text::toLower(t) == lowerNeedle; };
    const auto contains = [&](const std::string& t) { return t.find(needle) != std::string::npos; };
    const auto containsFolded = [&](const std::string& t) {
        return text::toLower(t).find(lowerNeedle) != std::string::npos;
    };
    // The first pass with a hit decides: one hit is found, several are ambiguous, and looser
    // passes are not tried. For the anchor "Plan" and the lines "plan" and "Plan B", the exact
    // pass finds nothing and the case-insensitive one finds only "plan", so "Plan B" does not make
    // the result ambiguous.
    const std::function<bool(const std::string&)> matchers[] = {exact, folded, contains,
                                                                containsFolded};
    for (const auto& matches : matchers) {
        std::vector<std::string> hits;
        for (const std::string& id : order) {
            const std::string& t = texts[id];
            if (!t.empty() && matches(t)) {
                hits.push_back(id);
            }
        }
        if (hits.size() == 1) {
            return AiThoughtEditAnchorFound{hits.front()};
        }
        if (hits.size() > 1) {
            return AiThoughtEditAnchorAmbiguous{};
        }
    }
    return AiThoughtEditAnchorMissing{};
}

std::string formulaCellText(std::string_view cell) {
    const std::string t(text::trim(cell));
    const auto m = re(R"(^(\*\*)?(=.*?)(\*\*)?$)").search(t);
    // A cell with bold marks on one side only goes back unchanged, as does one that is no formula.
    if (!m || m->matched(1) != m->matched(3)) {
        return std::string(cell);
    }
    const std::string mark = m->matched(1) ? "**" : "";
    const std::string_view formula = m->group(2);
    std::string escaped;
    for (std::size_t i = 0; i < formula.size(); ++i) {
        const char c = formula[i];
        // An existing escape is copied as a pair, so a second run adds no further backslashes.
        // "=A1*2" becomes "=A1\*2" and then stays so.
        if (c == '\\' && i + 1 < formula.size()) {
            escaped += c;
            escaped += formula[++i];
        } else {
            if (std::string_view("*_~`[]<>").find(c) != std::string_view::npos) {
                escaped += '\\';
            }
            escaped += c;
        }
    }
    return " " + mark + escaped + mark + " ";
}

std::string escapeFormulaCells(std::string_view markdown) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = markdown.find('\n', start);
        const std::string_view line = markdown.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!looksLikeTableRow(line)) {
            out += line;
        } else {
            std::string cell;
            bool first = true;
            const auto flush = [&] {
                if (!first) {
                    out += '|';
                }
                out += formulaCellText(cell);
                cell.clear();
                first = false;
            };
            for (std::size_t i = 0; i < line.size(); ++i) {
                // An escaped bar belongs to the cell's text and does not end the cell.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    cell += line[i];
                    cell += line[++i];
                } else if (line[i] == '|') {
                    flush();
                } else {
                    cell += line[i];
                }
            }
            // What follows the last bar is a cell too, often an empty one; without this flush the
            // row would lose its closing bar.
            flush();
        }
        if (end == std::string_view::npos) {
            return out;
        }
        out += '\n';
        start = end + 1;
    }
}

}  // namespace kestrova::ai
