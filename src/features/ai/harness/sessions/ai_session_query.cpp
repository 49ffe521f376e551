// The query language of earlier-chat search, and the snippet of a hit.
#include <algorithm>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/library/ai_note_lines.h"
#include "features/ai/harness/sessions/ai_session_search.h"

namespace kestrova::ai {

// Splits the input into words and quoted phrases, then sorts them into groups at each OR. For
// "road trip" in quotes followed by (beach) OR NOT rain, the first group is the phrase plus beach;
// the second holds only an exclusion and is dropped.
AiSessionQuery AiSessionQuery::parse(std::string_view input) {
    struct Token {
        std::string text;
        bool quoted;
    };
    std::vector<Token> tokens;
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < input.size()) {
        if (blank(input[i])) {
            ++i;
            continue;
        }
        // A quote opens a phrase only at the start of a token. Without a closing quote it falls
        // through and stays part of the word.
        if (input[i] == '"') {
            const auto close = input.find('"', i + 1);
            if (close != std::string_view::npos) {
                tokens.push_back({std::string(input.substr(i + 1, close - i - 1)), true});
                i = close + 1;
                continue;
            }
        }
        std::size_t end = i;
        while (end < input.size() && !blank(input[end]))
            ++end;
        tokens.push_back({std::string(input.substr(i, end - i)), false});
        i = end;
    }
    // Strips opening brackets in front and closing brackets or asterisks behind, so (plan*)
    // becomes plan. Quoted phrases keep theirs.
    static const text::Regex wrappers(R"(^[(]+|[)*]+$)", {.syntax = text::RegexSyntax::EcmaScript});
    AiSessionQuery query;
    std::vector<AiSessionTerm> group;
    bool negate = false;
    for (const auto& t : tokens) {
        // Operators count only in capitals and unquoted; "or" is an ordinary search word.
        if (!t.quoted && t.text == "OR") {
            if (!group.empty())
                query.groups.push_back(std::move(group));
            // A moved-from vector has unspecified content, so it is cleared before reuse. A NOT
            // left waiting does not carry over the OR.
            group.clear();
            negate = false;
            continue;
        }
        if (!t.quoted && t.text == "AND")
            continue;
        if (!t.quoted && t.text == "NOT") {
            negate = true;
            continue;
        }
        std::string term(text::trim(t.text));
        if (!t.quoted)
            term = wrappers.replaceAll(term, "");
        // negate is left set here, so in "NOT ( rain" the lone bracket vanishes and rain is still
        // excluded.
        if (term.empty())
            continue;
        group.push_back({term, negate});
        negate = false;
    }
    if (!group.empty())
        query.groups.push_back(std::move(group));
    // An exclusion alone would match almost any message. If no group remains the query is empty,
    // and sessionSearch lists recent chats instead.
    std::erase_if(query.groups, [](const auto& g) {
        return std::all_of(g.begin(), g.end(), [](const AiSessionTerm& t) { return t.negated; });
    });
    return query;
}

std::string likePattern(std::string_view term) {
    std::string out = "%";
    for (const char c : term) {
        if (c == '\\' || c == '%' || c == '_')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "%";
}

// Takes the first term in query order that occurs, not the one earliest in the text. With no
// occurrence p and k stay 0 and the snippet is the start of the text.
std::string sessionSnippet(std::string_view content, const AiSessionQuery& query) {
    const std::string text = squeezeWhitespace(content);
    const std::u16string units = text::toUtf16(text);
    const std::u16string lower = text::toUtf16(text::toLower(text));
    std::size_t p = 0;
    std::size_t k = 0;
    bool found = false;
    for (const auto& group : query.groups) {
        for (const auto& term : group) {
            if (term.negated || found)
                continue;
            const auto needle = text::toUtf16(text::toLower(term.text));
            // Lower-casing keeps lengths for the texts this is used on; guard anyway.
            if (lower.size() != units.size())
                break;
            if (const auto at = lower.find(needle); at != std::u16string::npos) {
                p = at;
                k = needle.size();
                found = true;
            }
        }
    }
    // Positions are UTF-16 units: a 5-unit term at 300 gives the range 180 to 425.
    const std::size_t from = p > 120 ? p - 120 : 0;
    const std::size_t to = std::min(units.size(), p + k + 120);
    std::string out = text::utf16Substring(text, from, to);
    if (from > 0)
        out = "…" + out;
    if (to < units.size())
        out += "…";
    return out;
}

}  // namespace kestrova::ai
