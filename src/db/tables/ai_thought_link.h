// AiThoughtLink: the two ways a chat reply refers to a note, "[thought:<key>]" citations and
// markdown links to "kestrova://thought/<key>", and the rewriting of their keys between local
// note ids and sync ids. Text inside inline code is quoted, not cited, so it is never touched.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::db {

// Given a cited key, the key to cite instead, or nullopt to leave the citation as it is.
using ThoughtKeyResolver = std::function<std::optional<std::string>(std::string_view key)>;

struct AiThoughtLink {
    // The app-scheme URI of a note: "kestrova://thought/" and the key as one path segment.
    static std::string thoughtUri(std::string_view key);

    // Rewrites the keys of note links (first) and citations (then) outside inline code. A key
    // is a UUID (8-4-4-4-12 hex digits, either case) or a run of decimal digits. Text without
    // either marker comes back unchanged.
    static std::string rewriteCitations(std::string_view text, const ThoughtKeyResolver& resolve);

    // The distinct keys the text cites or links outside inline code, in order of first
    // appearance (links before citations within each stretch of text); numeric keys below 1
    // are left out.
    static std::vector<std::string> thoughtKeysIn(std::string_view text);
};

// The local note id a key names when it parses as a decimal integer (optionally signed, within
// 64 bits); nullopt for a sync id.
std::optional<std::int64_t> parseLocalThoughtKey(std::string_view key);

// True when the key parses as an integer, i.e. it is a local note id rather than a sync id.
inline bool isLocalThoughtKey(std::string_view key) {
    return parseLocalThoughtKey(key).has_value();
}

}  // namespace kestrova::db
