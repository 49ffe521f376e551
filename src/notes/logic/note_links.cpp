/*
 * Works out which keys a note answers to and rewrites the labels of links to it in the bodies of
 * other notes. relabelThoughtBody leads: it sends the body JSON through relabelLinksInBodyJson and
 * the markdown through relabelLinksInMarkdown, and brings the plaintext into line through the body
 * converter. Both rewriters read an address with thoughtIdFromInternalLink and decide with
 * matchesTarget, so they agree on which links belong to the note. Apart from two compiled
 * patterns, nothing is kept here between calls.
 */
#include "notes/logic/note_links.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "notes/services/body_forms.h"

namespace kestrova::notes {

namespace {

using Json = nlohmann::ordered_json;

bool isKey(const std::vector<std::string>& keys, std::string_view candidate) {
    return std::find(keys.begin(), keys.end(), candidate) != keys.end();
}

// The segment form takes an end pointer, so the view needs no terminating zero. GLib answers null
// for a broken escape such as "%zz" and for an escaped zero byte; both become nullopt.
std::optional<std::string> percentDecode(std::string_view text) {
    std::unique_ptr<char, decltype(&g_free)> decoded(
        g_uri_unescape_segment(text.data(), text.data() + text.size(), nullptr), &g_free);
    if (!decoded) {
        return std::nullopt;
    }
    return std::string(decoded.get());
}

// A link belongs to the note by one of its keys or by the label it had before. Callers ask isKey
// again afterwards, since a link found by key keeps its target while one found by label is
// repointed to targetKey.
bool matchesTarget(const std::vector<std::string>& keys, std::string_view oldLabel,
                   std::string_view target) {
    return isKey(keys, target) || target == oldLabel;
}

}  // namespace

std::vector<std::string> linkKeysOf(const db::Thought& note) {
    std::vector<std::string> keys{std::to_string(note.id)};
    if (note.syncId) {
        const std::string sync(text::trim(*note.syncId));
        // front() is there from the start, as the list is built with the id in it. A sync id that
        // spells the same number adds nothing.
        if (!sync.empty() && sync != keys.front()) {
            keys.push_back(sync);
        }
    }
    return keys;
}

std::string targetLinkKeyOf(const db::Thought& note) {
    if (note.syncId) {
        const std::string sync(text::trim(*note.syncId));
        if (!sync.empty()) {
            return sync;
        }
    }
    return std::to_string(note.id);
}

std::string linkLabelForTitle(const std::optional<std::string>& title) {
    const std::string trimmed = title ? std::string(text::trim(*title)) : std::string();
    return trimmed.empty() ? "Untitled" : trimmed;
}

std::string internalThoughtLinkFor(std::string_view key) {
    const std::string k(key);
    // FALSE has non-ASCII bytes percent-encoded as well. The copy in k gives GLib the
    // zero-terminated text it needs.
    std::unique_ptr<char, decltype(&g_free)> escaped(
        g_uri_escape_string(k.c_str(), G_URI_RESERVED_CHARS_ALLOWED_IN_PATH, FALSE), &g_free);
    return std::string(kInternalThoughtLinkPrefix) + (escaped ? escaped.get() : k);
}

std::optional<std::string> thoughtIdFromInternalLink(std::string_view address) {
    const std::size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos ||
        g_ascii_strncasecmp(address.data(), "kestrova", schemeEnd) != 0 || schemeEnd != 8) {
        return std::nullopt;
    }
    std::string_view rest = address.substr(schemeEnd + 3);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (host.size() != 7 || g_ascii_strncasecmp(host.data(), "thought", 7) != 0 ||
        slash == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view path = rest.substr(slash + 1);
    // Query and fragment are cut before decoding, so an escaped "%3F" or "%23" stays part of the
    // key.
    path = path.substr(0, path.find_first_of("?#"));
    if (path.empty()) {
        return std::nullopt;
    }
    // Two rounds also read a key that was escaped twice: "a%2520b" becomes "a%20b", then "a b". A
    // failure in either round gives nullopt.
    const auto once = percentDecode(path);
    if (!once) {
        return std::nullopt;
    }
    const auto twice = percentDecode(*once);
    if (!twice) {
        return std::nullopt;
    }
    return std::string(text::trim(*twice));
}

std::string escapeLikePattern(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so a backslash added here is not escaped again: 50%_a becomes
    // 50\%\_a.
    for (const char c : text) {
        if (c == '\\' || c == '%' || c == '_') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string relabelLinksInMarkdown(std::string_view text, const std::vector<std::string>& keys,
                                   std::string_view newLabel, std::string_view targetKey,
                                   std::string_view oldLabel) {
    static const text::Regex wiki(R"(\[\[([^\[\]]+)\]\])");
    static const text::Regex internal(
        R"((!?)\[((?:[^\]\\]|\\.)+?)\]\((kestrova:\/\/thought\/[^)]+)\))");
    // With keys {"42"}, old label "Plan", new label "Trip" and targetKey "s9", [[Plan|42]] becomes
    // [[Trip|42]] and [[Plan|Plan]] becomes [[Trip|s9]]. A link without a bar, or with another
    // target, is handed back as it stood.
    const std::string afterWiki = wiki.replaceAllWith(text, [&](const text::RegexMatch& m) {
        const std::string_view inner = m.group(1);
        const std::size_t bar = inner.find('|');
        if (bar == std::string_view::npos) {
            return std::string(m.group(0));
        }
        const std::string candidate(text::trim(inner.substr(bar + 1)));
        if (candidate.empty() || !matchesTarget(keys, oldLabel, candidate)) {
            return std::string(m.group(0));
        }
        const std::string target = isKey(keys, candidate) ? candidate : std::string(targetKey);
        return "[[" + std::string(newLabel) + "|" + target + "]]";
    });
    // The optional "!" is in the pattern so that an image is matched whole and handed back, not
    // taken for a link one character later. A link found by key keeps its address letter for
    // letter.
    return internal.replaceAllWith(afterWiki, [&](const text::RegexMatch& m) {
        if (m.group(1) == "!") {
            return std::string(m.group(0));
        }
        const auto target = thoughtIdFromInternalLink(m.group(3));
        if (!target || !matchesTarget(keys, oldLabel, *target)) {
            return std::string(m.group(0));
        }
        const std::string address =
            isKey(keys, *target) ? std::string(m.group(3)) : internalThoughtLinkFor(targetKey);
        return "[" + std::string(newLabel) + "](" + address + ")";
    });
}

namespace {

// Indexing a const Json with a missing key is undefined, so each contains test has to come before
// its lookup. A link that is not a string counts as none.
std::optional<std::string> linkOf(const Json& op) {
    if (!op.is_object() || !op.contains("attributes") || !op["attributes"].is_object()) {
        return std::nullopt;
    }
    const Json& attributes = op["attributes"];
    if (!attributes.contains("link") || !attributes["link"].is_string()) {
        return std::nullopt;
    }
    return attributes["link"].get<std::string>();
}

bool hasTextInsert(const Json& op) {
    return op.is_object() && op.contains("insert") && op["insert"].is_string();
}

// The new label laid over the group's pieces in proportion to their lengths, so that each piece
// keeps its own formatting.
Json spreadLabelOverGroup(const std::vector<Json>& group, std::string_view newLabel,
                          const std::string& address) {
    // Label, total and sum are all measured in UTF-16 units, so the shares below compare like with
    // like.
    const std::u16string label = text::toUtf16(newLabel);
    const auto n = static_cast<long>(label.size());
    long total = 0;
    for (const Json& op : group) {
        total += static_cast<long>(text::utf16Length(op["insert"].get<std::string>()));
    }
    Json single = {{"insert", std::string(newLabel)}, {"attributes", {{"link", address}}}};
    // Pieces without text give no proportions to follow, and the division below would be by zero;
    // one plain link takes their place.
    if (total < 1) {
        return Json::array({single});
    }
    Json out = Json::array();
    long start = 0;
    long sum = 0;
    for (std::size_t i = 0; i < group.size(); ++i) {
        sum += static_cast<long>(text::utf16Length(group[i]["insert"].get<std::string>()));
        long end = n;
        // Each cut falls at the running share of the old text: pieces of 2 and 2 units under the
        // label "Notes" give 2 / 4 * 5 = 2.5, rounded to 3, hence "Not" and "es". The last piece
        // runs to n, so rounding loses nothing, and a piece whose share is empty is left out.
        if (i + 1 < group.size()) {
            end = std::lround(static_cast<double>(sum) / static_cast<double>(total) *
                              static_cast<double>(n));
            end = std::clamp(end, start, n);
        }
        if (end > start) {
            Json piece = group[i];
            piece["insert"] = text::fromUtf16(std::u16string_view(label).substr(
                static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
            Json attributes = (piece.contains("attributes") && piece["attributes"].is_object())
                                  ? piece["attributes"]
                                  : Json::object();
            attributes["link"] = address;
            piece["attributes"] = attributes;
            out.push_back(std::move(piece));
        }
        start = end;
    }
    if (out.empty()) {
        out.push_back(single);
    }
    return out;
}

}  // namespace

std::string relabelLinksInBodyJson(std::string_view text, const std::vector<std::string>& keys,
                                   std::string_view newLabel, std::string_view targetKey,
                                   std::string_view oldLabel) {
    auto parsed = tryDecodeJson(text);
    if (!parsed) {
        return std::string(text);
    }
    Json decoded = std::move(*parsed);
    // Two shapes are read: a bare array of ops, and an object with an "ops" array, which is
    // written back with its other members kept.
    const bool wrapped = decoded.is_object();
    Json ops;
    if (wrapped && decoded.contains("ops") && decoded["ops"].is_array()) {
        ops = decoded["ops"];
    } else if (decoded.is_array()) {
        ops = decoded;
    } else {
        return std::string(text);
    }
    Json rebuilt = Json::array();
    bool changed = false;
    std::size_t i = 0;
    while (i < ops.size()) {
        const Json& op = ops[i];
        const auto link = linkOf(op);
        const auto target = (link && hasTextInsert(op)) ? thoughtIdFromInternalLink(*link)
                                                        : std::optional<std::string>();
        if (!target || !matchesTarget(keys, oldLabel, *target)) {
            rebuilt.push_back(op);
            ++i;
            continue;
        }
        // Formatting can split one visible link over several ops, so neighbours with the same link
        // are gathered and labelled as one. The first op has already passed both tests, so the
        // group is never empty and i moves on.
        std::vector<Json> group;
        std::string groupText;
        while (i < ops.size() && hasTextInsert(ops[i]) && linkOf(ops[i]) == link) {
            groupText += ops[i]["insert"].get<std::string>();
            group.push_back(ops[i]);
            ++i;
        }
        const std::string address =
            isKey(keys, *target) ? *link : internalThoughtLinkFor(targetKey);
        if (groupText != newLabel || address != *link) {
            changed = true;
        }
        for (Json& piece : spreadLabelOverGroup(group, newLabel, address)) {
            rebuilt.push_back(std::move(piece));
        }
    }
    // The input goes back byte for byte here, because dump() may space the JSON differently and
    // relabelThoughtBody would take that for a change.
    if (!changed) {
        return std::string(text);
    }
    if (wrapped) {
        decoded["ops"] = std::move(rebuilt);
        return decoded.dump();
    }
    return rebuilt.dump();
}

std::optional<RelabelledContent> relabelThoughtBody(const db::Thought& note,
                                                    const std::vector<std::string>& keys,
                                                    std::string_view newLabel,
                                                    std::string_view targetKey,
                                                    std::string_view oldLabel) {
    const BodyFormConverter& converter = bodyFormConverter();
    std::optional<std::string> json;
    if (note.bodyJson) {
        json = relabelLinksInBodyJson(*note.bodyJson, keys, newLabel, targetKey, oldLabel);
    }
    // For a superdoc body with a non-blank JSON the JSON is the source: once a link in it changes,
    // markdown and plaintext are both generated from the new JSON, and a failure of either drops
    // the whole rewrite.
    const bool jsonLeads =
        note.bodyFormat == "superdoc" && note.bodyJson && !text::trim(*note.bodyJson).empty();
    if (jsonLeads && !converter.jsonToMarkdown(*note.bodyJson)) {
        return std::nullopt;  // unreadable JSON: leave all three forms as they are
    }
    if (jsonLeads && json && *json != *note.bodyJson) {
        auto markdown = converter.jsonToMarkdown(*json);
        auto plain = converter.jsonToPlaintext(*json);
        if (!markdown || !plain) {
            return std::nullopt;
        }
        return RelabelledContent{std::move(*markdown), json, std::move(*plain)};
    }
    // Reached when the JSON does not lead or had no link to change. Markdown and JSON are then
    // compared each on its own, and the plaintext is made anew only if the markdown changed.
    std::string markdown = relabelLinksInMarkdown(note.body, keys, newLabel, targetKey, oldLabel);
    const bool markdownChanged = markdown != note.body;
    const bool jsonChanged = json && note.bodyJson && *json != *note.bodyJson;
    if (!markdownChanged && !jsonChanged) {
        return std::nullopt;
    }
    std::string plain =
        markdownChanged ? converter.markdownToPlaintext(markdown) : note.bodyPlaintext;
    return RelabelledContent{std::move(markdown), json, std::move(plain)};
}

}  // namespace kestrova::notes
