/*
 * Finds web links in plain text and cuts the text into plain and tappable pieces. Two patterns
 * propose candidates, cleanLinkCandidate strips the prose around them, and parseWebUrl accepts or
 * rejects the result. externalLinkMatches merges both kinds in text order, and linkSegments builds
 * on that list. Match offsets count UTF-16 units although the input is UTF-8, so they must be
 * converted before they index the string.
 */
#include "document/title_link_utils.h"

#include <glib.h>

#include <algorithm>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::thought_editor {

namespace {

using text::Regex;
using text::RegexOptions;
using text::RegexSyntax;

// The lookbehind skips image syntax such as ![a](b). Group 1 is the label and group 2 the target,
// which may not start with a space or contain a closing parenthesis.
const Regex& markdownLinkPattern() {
    static const Regex r(R"((?<!!)\[([^\]]+)\]\(([^)\s][^)]*)\))",
                         RegexOptions{.caseInsensitive = true, .syntax = RegexSyntax::EcmaScript});
    return r;
}

const Regex& autoLinkPattern() {
    static const Regex r(R"(((?:https?:\/\/|www\.)[^\s<>()]+))",
                         RegexOptions{.caseInsensitive = true, .syntax = RegexSyntax::EcmaScript});
    return r;
}

bool isTrailingPunct(char c) {
    return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?';
}

}  // namespace

std::string cleanLinkCandidate(std::string_view input) {
    std::string s(text::trim(input));
    if (s.size() >= 2 && s.front() == '<' && s.back() == '>') {
        s = std::string(text::trim(std::string_view(s).substr(1, s.size() - 2)));
    }
    while (!s.empty() && (s[0] == '"' || s[0] == '\'' || s[0] == '(' || s[0] == '[')) {
        s = std::string(text::trimLeft(std::string_view(s).substr(1)));
    }
    while (!s.empty()) {
        const auto opens = std::count(s.begin(), s.end(), '(');
        const auto closes = std::count(s.begin(), s.end(), ')');
        if (isTrailingPunct(s.back()) || (s.back() == ')' && opens < closes)) {
            s.pop_back();
            s = std::string(text::trimRight(s));
            continue;
        }
        break;
    }
    return s;
}

std::optional<std::string> parseWebUrl(std::optional<std::string_view> input) {
    if (!input) {
        return std::nullopt;
    }
    std::string s = cleanLinkCandidate(*input);
    if (s.empty()) {
        return std::nullopt;
    }
    if (text::toLower(std::string_view(s).substr(0, 4)) == "www.") {
        s = "https://" + s;
    }
    GUri* uri = g_uri_parse(s.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) {
        return std::nullopt;
    }
    const std::string scheme = text::toLower(g_uri_get_scheme(uri));
    const char* host = g_uri_get_host(uri);
    const bool ok = (scheme == "http" || scheme == "https") && host && !text::trim(host).empty();
    // The host pointer belongs to the parsed URI, so it is checked before this release and not
    // used after it.
    g_uri_unref(uri);
    if (!ok) {
        return std::nullopt;
    }
    return s;
}

std::vector<ExternalLinkTextMatch> externalLinkMatches(std::string_view text) {
    std::vector<ExternalLinkTextMatch> out;
    if (text::trim(text).empty()) {
        return out;
    }
    for (const auto& m : markdownLinkPattern().findAll(text)) {
        if (auto url = parseWebUrl(m.group(2))) {
            out.push_back({*url, m.start16(), m.end16(), std::string(m.group(1))});
        }
    }
    // Marks where the markdown matches end, so bare addresses are tested against those only.
    const std::size_t markdownCount = out.size();
    for (const auto& m : autoLinkPattern().findAll(text)) {
        auto url = parseWebUrl(m.group(1));
        if (!url) {
            continue;
        }
        const std::string cleaned = cleanLinkCandidate(m.group(1));
        const std::size_t start = m.start16();
        const std::size_t end = start + text::utf16Length(cleaned);
        const bool overlaps =
            std::any_of(out.begin(), out.begin() + markdownCount,
                        [&](const auto& o) { return start < o.end && o.start < end; });
        if (!overlaps) {
            out.push_back({*url, start, end, cleaned});
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    return out;
}

std::optional<ExternalLinkTextMatch> firstExternalLink(std::string_view text) {
    if (text::trim(text).empty()) {
        return std::nullopt;
    }
    // Markdown links are tried first, so one wins even over a bare address that stands earlier in
    // the text.
    for (const auto& m : markdownLinkPattern().findAll(text)) {
        if (auto url = parseWebUrl(m.group(2))) {
            return ExternalLinkTextMatch{*url, m.start16(), m.end16(), std::string(m.group(1))};
        }
    }
    for (const auto& m : autoLinkPattern().findAll(text)) {
        if (auto url = parseWebUrl(m.group(1))) {
            const std::string cleaned = cleanLinkCandidate(m.group(1));
            return ExternalLinkTextMatch{*url, m.start16(),
                                         m.start16() + text::utf16Length(cleaned), cleaned};
        }
    }
    return std::nullopt;
}

std::vector<LinkSegment> linkSegments(const std::string& text) {
    std::vector<LinkSegment> segments;
    const auto matches = externalLinkMatches(text);
    if (matches.empty()) {
        return segments;
    }
    // The matches count UTF-16 units; the pieces are cut from the UTF-8 text.
    std::size_t cursor = 0;
    for (const auto& m : matches) {
        const std::size_t start = text::utf16ToUtf8Offset(text, m.start);
        const std::size_t end = text::utf16ToUtf8Offset(text, m.end);
        // A match that begins inside the piece already taken is skipped; its text is covered, and
        // the subtraction below needs start to be at least cursor.
        if (start < cursor) {
            continue;
        }
        if (cursor < start) {
            segments.push_back({text.substr(cursor, start - cursor), std::nullopt});
        }
        segments.push_back({m.text, m.address});
        cursor = end;
    }
    if (cursor < text.size()) {
        segments.push_back({text.substr(cursor), std::nullopt});
    }
    return segments;
}

}  // namespace kestrova::thought_editor
