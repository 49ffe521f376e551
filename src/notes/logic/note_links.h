// Links between notes: the keys a note answers to, reading an internal note address, and the
// rewriting of link labels in the bodies of the notes that link to a retitled note.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/gen/thoughts.h"

namespace kestrova::notes {

inline constexpr std::string_view kInternalThoughtLinkPrefix = "kestrova://thought/";

// The note's id in decimal and, when not blank, its trimmed sync id (in that order, no repeats).
std::vector<std::string> linkKeysOf(const db::Thought& note);
// The trimmed sync id when not blank, else the id in decimal: what new links point at.
std::string targetLinkKeyOf(const db::Thought& note);
// The trimmed title, or "Untitled" for none or blank.
std::string linkLabelForTitle(const std::optional<std::string>& title);
// "kestrova://thought/" + the key percent-encoded as a path.
std::string internalThoughtLinkFor(std::string_view key);
// The key of an internal note address; nullopt for another scheme or host, no path, or a path
// that does not percent-decode.
std::optional<std::string> thoughtIdFromInternalLink(std::string_view address);

// The text decoded as a URI component (escapes read as UTF-8), or the text itself when it is not
// a valid encoding.
std::string decodeComponentOrSelf(std::string_view text);

// The text as JSON, or nullopt when it is not valid JSON or is the literal null.
std::optional<nlohmann::ordered_json> tryDecodeJson(std::string_view text);

// The link targets of the given texts in order of appearance, trimmed, without blanks or
// repeats: wiki links written with "|" give what follows the bar, internal note addresses their
// percent-decoded key. A wiki link without "|" names no target here. The texts are looked at in
// place: a note's body and body JSON were copied for each look (megabytes on the main thread for
// each save of a long note the home's card shows).
std::vector<std::string> noteLinkTargetsOf(
    const std::vector<std::optional<std::string_view>>& texts);

// `text` with "\" , "%" and "_" escaped for a LIKE pattern whose escape character is "\".
std::string escapeLikePattern(std::string_view text);

struct RelabelledContent {
    std::string body;
    std::optional<std::string> bodyJson;
    std::string bodyPlaintext;
    friend bool operator==(const RelabelledContent&, const RelabelledContent&) = default;
};

// `keys` are the target's keys, `newLabel` its current label, `targetKey` what a link found by
// its old label is repointed to, `oldLabel` the label a link may still use as its target.
std::string relabelLinksInMarkdown(std::string_view text, const std::vector<std::string>& keys,
                                   std::string_view newLabel, std::string_view targetKey,
                                   std::string_view oldLabel);
// Unchanged text when nothing changed or the text is no body JSON.
std::string relabelLinksInBodyJson(std::string_view text, const std::vector<std::string>& keys,
                                   std::string_view newLabel, std::string_view targetKey,
                                   std::string_view oldLabel);
// The new three forms of a backlink, or nullopt when no link changed. A superdoc body whose JSON
// cannot be read is left alone: rewriting only its markdown would desynchronise the forms, and
// regenerating them from nothing would wipe the note's text.
std::optional<RelabelledContent> relabelThoughtBody(const db::Thought& note,
                                                    const std::vector<std::string>& keys,
                                                    std::string_view newLabel,
                                                    std::string_view targetKey,
                                                    std::string_view oldLabel);

}  // namespace kestrova::notes
