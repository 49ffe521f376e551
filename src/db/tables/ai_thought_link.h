// AiThoughtLink: the ways AI text refers to a note, "[thought:<key>]" citations, markdown links
// to "kestrova://thought/<key>" and links to a note on the product's web site, and the
// operations over them: collecting keys, rewriting keys, labelling citations as wiki links or
// markdown links, and turning web links into citations. Text inside markdown code spans is
// quoted, not cited, so no operation ever touches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::text {
class RegexMatch;
}

namespace kestrova::db {

// The product's web domain of web thought links. One place, so a build for another site
// changes only this.
inline constexpr std::string_view kProductWebDomain = "kestrova.app";

// Given a cited key, the key to cite instead, or nullopt to leave the citation as it is.
using ThoughtKeyResolver = std::function<std::optional<std::string>(std::string_view key)>;

struct AiThoughtLink {
    // Applies `transform` to each stretch outside code spans; spans are copied unchanged.
    static std::string mapOutsideCode(
        std::string_view text, const std::function<std::string(std::string_view)>& transform);
    // Whether the character at `index` is escaped by an odd run of backslashes before it.
    static bool isEscapedAt(std::string_view text, std::size_t index);
    // Whether a citation match stands by itself in its stretch: not inside an open wiki link,
    // not escaped, not bracketed and not the label of a link.
    static bool isStandaloneCitation(std::string_view stretch, const text::RegexMatch& match);
    // A label safe inside a wiki link: white space collapsed, "|" → "·", "[" → "(", "]" → ")";
    // empty gives "Thought".
    static std::string cleanLabel(std::string_view label);

    // App links and standalone citations become labelled wiki links "[[label|key]]".
    static std::string labelCitations(std::string_view text,
                                      const std::map<std::string, std::string>& thoughtLabels = {},
                                      bool hideUnresolvedIds = false);
    // Rewrites the keys of app links (first) and citations (then), standalone or not.
    static std::string rewriteCitations(std::string_view text, const ThoughtKeyResolver& resolve);
    // Standalone citations become "[label](kestrova://thought/<key>)" ("·" written as "-"); one
    // whose key has no label is left out with the spaces before it.
    static std::string citationsToLinks(std::string_view text,
                                        const std::map<std::string, std::string>& labels);
    // Web links to a note (bare or markdown) become citations; runs of the same citation
    // separated by spaces or tabs collapse to one.
    static std::string citeWebLinks(std::string_view text,
                                    std::string_view domain = kProductWebDomain);

    // The distinct keys the text links or cites (standalone) outside code, in order of first
    // appearance; local keys below 1 are left out.
    static std::vector<std::string> thoughtKeysIn(std::string_view text);
    static std::set<std::string> thoughtKeySet(std::string_view text);

    // The app-scheme URI of a note: "kestrova://thought/" and the key as one path segment.
    static std::string thoughtUri(std::string_view key);
    // The key of an app link; none for another URI, several segments, or a local key below 1.
    static std::optional<std::string> keyFromUri(std::string_view uri);
};

// The local note id a key names when it parses as a decimal integer (optionally signed, within
// 64 bits); nullopt for a sync id.
std::optional<std::int64_t> parseLocalThoughtKey(std::string_view key);

// True when the key parses as an integer, i.e. it is a local note id rather than a sync id.
inline bool isLocalThoughtKey(std::string_view key) {
    return parseLocalThoughtKey(key).has_value();
}

}  // namespace kestrova::db
