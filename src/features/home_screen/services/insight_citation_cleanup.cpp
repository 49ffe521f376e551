/*
 * Renumbers or removes the citation marks in an insight's body after its sources change. The
 * renumber map gives each old number its new one, or none when the citation has to go; numbers
 * missing from the map stay as they are. buildInsightBodyCleanup picks the path: a JSON body is
 * rewritten op by op and the markdown and plain text are made from it again, while a body without
 * JSON has its two texts rewritten directly. No result means there is nothing to write.
 */
#include "features/home_screen/services/insight_citation_cleanup.h"

#include <glib.h>

#include <charconv>

#include "core/text/regex.h"
#include "core/text/whitespace.h"
#include "features/home_screen/logic/note_links.h"
#include "features/home_screen/services/body_forms.h"

namespace kestrova::notes {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kCitationScheme = "kestro-citation:";

// Accepts the text only if all of it is one number that fits: "12" gives 12, while "12a", an empty
// text or an overflowing number gives none.
std::optional<std::int64_t> parseNumber(std::string_view text) {
    std::int64_t n = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return n;
}

std::optional<std::int64_t> citationNumberOf(const Json& op) {
    if (!op.contains("attributes") || !op["attributes"].is_object()) {
        return std::nullopt;
    }
    const Json& attributes = op["attributes"];
    if (!attributes.contains("link") || !attributes["link"].is_string()) {
        return std::nullopt;
    }
    const std::string link = attributes["link"].get<std::string>();
    if (link.size() < kCitationScheme.size() ||
        g_ascii_strncasecmp(link.c_str(), kCitationScheme.data(), kCitationScheme.size()) != 0) {
        return std::nullopt;
    }
    std::string_view rest = std::string_view(link).substr(kCitationScheme.size());
    // Both spellings of the link are read, with and without the slashes, and the scheme in either
    // letter case.
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
    }
    return parseNumber(rest);
}

std::string citationText(std::int64_t n) {
    return "[" + std::to_string(n) + "]";
}

// Drops one trailing space from the last text op, and the op itself when that empties it.
void dropTrailingSpace(Json& ops) {
    if (ops.empty()) {
        return;
    }
    Json& last = ops.back();
    if (!last.is_object() || !last.contains("insert") || !last["insert"].is_string()) {
        return;
    }
    std::string text = last["insert"].get<std::string>();
    if (text.empty() || text.back() != ' ') {
        return;
    }
    text.pop_back();
    // An op left with no text is removed so that no empty insert stays in the body.
    if (text.empty()) {
        ops.erase(ops.size() - 1);
    } else {
        last["insert"] = text;
    }
}

}  // namespace

// The pattern takes in one space before the mark so that a removal leaves no gap: with 2 mapped to
// none, "Fact [2]." becomes "Fact.". With 3 mapped to 2, "Fact [3]." becomes "Fact [2]." and the
// space is put back.
std::string renumberCitationsInText(std::string_view text, const CitationRenumber& renumber) {
    static const text::Regex citation(R"( ?\[(\d+)\])");
    return citation.replaceAllWith(text, [&](const text::RegexMatch& m) {
        const auto n = parseNumber(m.group(1));
        // Digits too long for the integer give no number, and such a mark is kept as it was.
        const auto it = n ? renumber.find(*n) : renumber.end();
        if (it == renumber.end()) {
            return std::string(m.group(0));
        }
        if (!it->second) {
            return std::string();
        }
        return std::string(m.group(0).starts_with(' ') ? " " : "") + citationText(*it->second);
    });
}

std::optional<std::string> renumberCitationsInBodyJson(std::string_view json,
                                                       const CitationRenumber& renumber) {
    auto decoded = tryDecodeJson(json);
    if (!decoded) {
        return std::nullopt;
    }
    const bool wrapped = decoded->is_object();
    // Two shapes are accepted, a bare array of ops or an object holding them under "ops"; anything
    // else gives none.
    if (!(wrapped && decoded->contains("ops") && (*decoded)["ops"].is_array()) &&
        !decoded->is_array()) {
        return std::nullopt;
    }
    const Json& ops = wrapped ? (*decoded)["ops"] : *decoded;
    Json rebuilt = Json::array();
    bool changed = false;
    for (const Json& op : ops) {
        // Ops without a text insert, such as embeds, are carried over untouched in their place.
        if (!op.is_object() || !op.contains("insert") || !op["insert"].is_string()) {
            rebuilt.push_back(op);
            continue;
        }
        const std::string insert = op["insert"].get<std::string>();
        const auto number = citationNumberOf(op);
        const auto it = number ? renumber.find(*number) : renumber.end();
        // An op counts as a citation only if its visible text matches the number in its link. Any
        // other text op goes through the plain text rewrite below.
        if (it != renumber.end() && insert == citationText(*number)) {
            changed = true;
            if (!it->second) {
                // The space before a linked citation sits at the end of the op already copied, out
                // of the pattern's reach. With 2 removed, "Sleep " and "[2]" leave just "Sleep".
                dropTrailingSpace(rebuilt);
                continue;
            }
            Json copy = op;
            copy["insert"] = citationText(*it->second);
            // Text and link must change together, or the check above would not recognise this
            // citation next time. Mapping 5 to 3 gives "[3]" with a link ending in 3.
            copy["attributes"]["link"] = std::string(kCitationScheme) + std::to_string(*it->second);
            rebuilt.push_back(std::move(copy));
            continue;
        }
        const std::string renumbered = renumberCitationsInText(insert, renumber);
        if (renumbered == insert) {
            rebuilt.push_back(op);
            continue;
        }
        changed = true;
        if (!renumbered.empty()) {
            Json copy = op;
            copy["insert"] = renumbered;
            rebuilt.push_back(std::move(copy));
        }
    }
    // Hands back the input itself, because dumping it again could change its formatting and the
    // caller compares the strings to see whether anything changed.
    if (!changed) {
        return std::string(json);
    }
    if (wrapped) {
        // Copying the whole object first keeps its other keys; only the ops are replaced.
        Json out = *decoded;
        out["ops"] = std::move(rebuilt);
        return out.dump();
    }
    return rebuilt.dump();
}

std::optional<InsightBodyCleanup> buildInsightBodyCleanup(const db::Thought& insight,
                                                          const CitationRenumber& renumber) {
    // Trimmed so that a blank JSON body counts as absent and the comparison below ignores outer
    // whitespace.
    const std::string json(insight.bodyJson ? text::trim(*insight.bodyJson) : std::string_view());
    if (!json.empty()) {
        const auto rewritten = renumberCitationsInBodyJson(json, renumber);
        if (!rewritten || *rewritten == json) {
            return std::nullopt;
        }
        const BodyFormConverter& converter = bodyFormConverter();
        auto markdown = converter.jsonToMarkdown(*rewritten);
        auto plain = converter.jsonToPlaintext(*rewritten);
        if (!markdown || !plain) {
            return std::nullopt;  // never write a body form that could not be made
        }
        return InsightBodyCleanup{std::move(*markdown), *rewritten, "superdoc", std::move(*plain)};
    }
    // Without JSON neither text is derived from the other, so both are rewritten, and a change in
    // one is enough for a result. The stored JSON value and format pass through unchanged.
    std::string body = renumberCitationsInText(insight.body, renumber);
    std::string plain = renumberCitationsInText(insight.bodyPlaintext, renumber);
    if (body == insight.body && plain == insight.bodyPlaintext) {
        return std::nullopt;
    }
    return InsightBodyCleanup{std::move(body), insight.bodyJson, insight.bodyFormat,
                              std::move(plain)};
}

}  // namespace kestrova::notes
