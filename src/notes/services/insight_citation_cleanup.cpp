#include "notes/services/insight_citation_cleanup.h"

#include <glib.h>

#include <algorithm>
#include <charconv>

#include "core/text/regex.h"
#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "notes/logic/note_links.h"

namespace kestrova::notes {

namespace {

using Json = nlohmann::ordered_json;
namespace editor = thought_editor;

constexpr std::string_view kCitationScheme = "kestro-citation:";

std::optional<std::int64_t> parseNumber(std::string_view text) {
    std::int64_t n = 0;
    if (text.empty() || text.front() == '-') {
        return std::nullopt;
    }
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return n;
}

// n of a citation link "kestro-citation:n" (scheme in any case).
std::optional<std::int64_t> citationNumberOfLink(std::string_view link) {
    if (link.size() < kCitationScheme.size() ||
        g_ascii_strncasecmp(link.data(), kCitationScheme.data(), kCitationScheme.size()) != 0) {
        return std::nullopt;
    }
    std::string_view rest = link.substr(kCitationScheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
    }
    return parseNumber(rest);
}

std::optional<std::int64_t> citationNumberOf(const Json& op) {
    if (!op.contains("attributes") || !op["attributes"].is_object()) {
        return std::nullopt;
    }
    const Json& attributes = op["attributes"];
    if (!attributes.contains("link") || !attributes["link"].is_string()) {
        return std::nullopt;
    }
    return citationNumberOfLink(attributes["link"].get<std::string>());
}

std::string citationText(std::int64_t n) {
    return "[" + std::to_string(n) + "]";
}

std::u16string citationText16(std::int64_t n) {
    const std::string ascii = citationText(n);
    return std::u16string(ascii.begin(), ascii.end());
}

// One citation of a text block to rewrite: [start, end) removed, then [replacement] put in its
// place unless the citation is being removed.
struct CitationTextEdit {
    std::size_t start = 0;
    std::size_t end = 0;
    std::optional<std::int64_t> replacement;
};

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
    if (text.empty()) {
        ops.erase(ops.size() - 1);
    } else {
        last["insert"] = text;
    }
}

}  // namespace

std::string renumberCitationLinksInMarkdown(std::string_view markdown,
                                            const CitationRenumber& renumber) {
    // "[[n]](kestro-citation:n)" as the markdown writer spells it: the brackets of the link text
    // escaped with a backslash or as character references, or left bare, inside the markers of
    // the styles the citation carries.
    static const text::Regex link(
        R"(( ?)\[((?:\*\*|\*|__|_|~~)*)(\\\[|&#91;|\[)(\d+)(\\\]|&#93;|\])((?:\*\*|\*|__|_|~~)*)\]\((?i:kestro-citation):(?://)?(\d+)\))");
    return link.replaceAllWith(markdown, [&](const text::RegexMatch& m) {
        const auto shown = parseNumber(m.group(4));
        const auto target = parseNumber(m.group(7));
        const auto it = shown && shown == target ? renumber.find(*shown) : renumber.end();
        if (it == renumber.end()) {
            return std::string(m.group(0));
        }
        if (!it->second) {
            return std::string();
        }
        const std::string n = std::to_string(*it->second);
        return std::string(m.group(1)) + "[" + std::string(m.group(2)) + std::string(m.group(3)) +
               n + std::string(m.group(5)) + std::string(m.group(6)) + "](" +
               std::string(kCitationScheme) + n + ")";
    });
}

std::optional<std::string> renumberCitationsInBodyJson(std::string_view json,
                                                       const CitationRenumber& renumber) {
    auto decoded = tryDecodeJson(json);
    if (!decoded) {
        return std::nullopt;
    }
    const bool wrapped = decoded->is_object();
    if (!(wrapped && decoded->contains("ops") && (*decoded)["ops"].is_array()) &&
        !decoded->is_array()) {
        return std::nullopt;
    }
    const Json& ops = wrapped ? (*decoded)["ops"] : *decoded;
    Json rebuilt = Json::array();
    bool changed = false;
    for (const Json& op : ops) {
        if (!op.is_object() || !op.contains("insert") || !op["insert"].is_string()) {
            rebuilt.push_back(op);
            continue;
        }
        const std::string insert = op["insert"].get<std::string>();
        const auto number = citationNumberOf(op);
        const auto it = number ? renumber.find(*number) : renumber.end();
        if (it != renumber.end() && insert == citationText(*number)) {
            changed = true;
            if (!it->second) {
                dropTrailingSpace(rebuilt);
                continue;
            }
            Json copy = op;
            copy["insert"] = citationText(*it->second);
            copy["attributes"]["link"] = std::string(kCitationScheme) + std::to_string(*it->second);
            rebuilt.push_back(std::move(copy));
            continue;
        }
        // Text without a citation link is the user's own: "arr[2]" or a typed "see [2]" is no
        // citation and stays as written.
        rebuilt.push_back(op);
    }
    if (!changed) {
        return std::string(json);
    }
    if (wrapped) {
        Json out = *decoded;
        out["ops"] = std::move(rebuilt);
        return out.dump();
    }
    return rebuilt.dump();
}

std::optional<editor::AttributedText> renumberCitationsInBlockText(
    const editor::AttributedText& text, const CitationRenumber& renumber) {
    std::vector<CitationTextEdit> edits;
    for (const editor::AttributionSpan& span : text.spans) {
        if (span.attribution.kind != editor::Attribution::Kind::Link || span.end > text.length()) {
            continue;
        }
        const auto number = citationNumberOfLink(span.attribution.value);
        const auto it = number ? renumber.find(*number) : renumber.end();
        if (it == renumber.end() ||
            text.text.compare(span.start, span.end - span.start, citationText16(*number)) != 0) {
            continue;
        }
        CitationTextEdit edit{span.start, span.end, it->second};
        if (!edit.replacement && edit.start > 0 && text.text[edit.start - 1] == u' ') {
            --edit.start;
        }
        edits.push_back(edit);
    }
    if (edits.empty()) {
        return std::nullopt;
    }
    // From the last edit back, so the offsets of the ones still to apply stay valid.
    std::sort(edits.begin(), edits.end(), [](const CitationTextEdit& a, const CitationTextEdit& b) {
        return a.start > b.start;
    });
    editor::AttributedText out = text;
    for (const CitationTextEdit& edit : edits) {
        out = out.removed(edit.start, edit.end);
        if (edit.replacement) {
            editor::AttributedText marker;
            marker.appendPlain(citationText16(*edit.replacement),
                               {editor::Attribution::link(std::string(kCitationScheme) +
                                                          std::to_string(*edit.replacement))});
            out = out.inserted(edit.start, marker);
        }
    }
    return out;
}

std::optional<InsightBodyCleanup> buildInsightBodyCleanup(const db::Thought& insight,
                                                          const CitationRenumber& renumber) {
    const std::string json(insight.bodyJson ? text::trim(*insight.bodyJson) : std::string_view());
    if (json.empty()) {
        // Only the citation links change; the plain text follows from the new markdown, since in
        // it a citation cannot be told from a typed "[n]".
        std::string body = renumberCitationLinksInMarkdown(insight.body, renumber);
        if (body == insight.body) {
            return std::nullopt;
        }
        try {
            std::string plain = editor::documentToPlaintext(editor::markdownToDocument(body));
            return InsightBodyCleanup{std::move(body), insight.bodyJson, insight.bodyFormat,
                                      std::move(plain)};
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    try {
        const auto rewritten = renumberCitationsInBodyJson(json, renumber);
        if (rewritten && *rewritten != json) {
            const editor::Document document = editor::documentFromJson(*rewritten);
            return InsightBodyCleanup{editor::documentToMarkdown(document), *rewritten, "superdoc",
                                      editor::documentToPlaintext(document)};
        }
        // Citations whose [n] is split over several differently styled runs escape the op pass;
        // the editor document holds each link as one span whatever styles lie under it.
        editor::Document document = editor::documentFromJson(json, insight.bodyPlaintext);
        bool changed = false;
        for (std::size_t i = 0; i < document.size(); ++i) {
            const editor::Block& block = *document.at(i);
            if (!block.isTextBlock()) {
                continue;
            }
            if (auto renumbered = renumberCitationsInBlockText(block.text, renumber)) {
                document.replace(i, editor::withText(block, std::move(*renumbered)));
                changed = true;
            }
        }
        if (!changed) {
            return std::nullopt;
        }
        return InsightBodyCleanup{editor::documentToMarkdown(document),
                                  editor::documentToJson(document), "superdoc",
                                  editor::documentToPlaintext(document)};
    } catch (const std::exception&) {
        return std::nullopt;  // never write a body form that could not be made
    }
}

}  // namespace kestrova::notes
