/*
 * Works out a title and host for a link from its address alone, without fetching anything. The
 * address is split into host, decoded path segments and raw query; the host is normalised and then
 * matched against known video and photo sites, with the last path segment as the general fallback.
 * The domain checks compare exact characters, so a host has to pass through normalizeLinkHost
 * first. An address that cannot be parsed still gets a generic title.
 */
#include "notes/logic/thought_link_preview.h"

#include <glib.h>

#include <memory>
#include <vector>

#include "core/text/case.h"
#include "core/text/percent.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::notes {

namespace {

constexpr std::string_view kVideoShortDomain = "youtu.be";
constexpr std::string_view kVideoMainDomain = "youtube.com";
constexpr std::string_view kVideoEmbedDomain = "youtube-nocookie.com";
constexpr std::string_view kPhotoDomain = "instagram.com";

struct ParsedAddress {
    std::string host;
    std::vector<std::string> segments;  // percent-decoded, empty ones included
    std::string query;                  // still encoded
};

using UriOwner = std::unique_ptr<GUri, decltype(&g_uri_unref)>;

std::optional<ParsedAddress> parseAddress(std::string_view address) {
    const std::string text(text::trim(address));
    GError* error = nullptr;
    // The encoded flag leaves percent escapes in place, so the path is split at real slashes
    // before decoding: "a%2Fb" stays one segment, "a/b". GLib rejects an address without a scheme,
    // which ends in nullopt here.
    UriOwner uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, &error), &g_uri_unref);
    if (error != nullptr) {
        g_error_free(error);
    }
    if (!uri) {
        return std::nullopt;
    }
    ParsedAddress parsed;
    // GLib gives null for a missing host or query, as in a mailto address, and a std::string
    // cannot be built from null.
    parsed.host = g_uri_get_host(uri.get()) != nullptr ? g_uri_get_host(uri.get()) : "";
    parsed.query = g_uri_get_query(uri.get()) != nullptr ? g_uri_get_query(uri.get()) : "";
    std::string_view path = g_uri_get_path(uri.get());
    // Without this the slash that opens the path would yield an empty first segment. "/a/" gives
    // "a" and "", and "/" alone gives no segments.
    if (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    if (!path.empty()) {
        std::size_t start = 0;
        while (true) {
            const std::size_t end = path.find('/', start);
            const std::string_view raw =
                path.substr(start, end == std::string_view::npos ? end : end - start);
            auto decoded = text::percentDecode(raw);
            // A segment with broken escapes is kept as written, so one bad part does not lose the
            // whole address.
            parsed.segments.push_back(decoded ? *decoded : std::string(raw));
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
    }
    return parsed;
}

std::vector<std::string> nonEmptySegments(const ParsedAddress& a) {
    std::vector<std::string> out;
    for (const std::string& s : a.segments) {
        if (!s.empty()) {
            out.push_back(s);
        }
    }
    return out;
}

std::optional<std::string> firstPathSegment(const ParsedAddress& a) {
    const auto segments = nonEmptySegments(a);
    if (segments.empty()) {
        return std::nullopt;
    }
    return segments.front();
}

// Trims first, then requires at least 6 characters from letters, digits, "_" and "-". This keeps
// ordinary short path words from passing as ids.
std::optional<std::string> validVideoId(const std::optional<std::string>& candidate) {
    static const text::Regex idChars("^[A-Za-z0-9_-]+$");
    if (!candidate) {
        return std::nullopt;
    }
    std::string trimmed(text::trim(*candidate));
    if (text::utf16Length(trimmed) < 6 || !idChars.matches(trimmed)) {
        return std::nullopt;
    }
    return trimmed;
}

// The first pair with this name wins, and keys are compared without decoding. In "t=5&v=abc_123"
// the name "v" gives "abc_123"; a bare "v" gives an empty string, which differs from nullopt for
// an absent name.
std::optional<std::string> queryParameter(const ParsedAddress& a, std::string_view name) {
    std::size_t start = 0;
    const std::string_view q = a.query;
    while (start <= q.size() && !q.empty()) {
        const std::size_t end = q.find('&', start);
        const std::string_view pair =
            q.substr(start, end == std::string_view::npos ? end : end - start);
        const std::size_t eq = pair.find('=');
        const std::string_view key = pair.substr(0, eq);
        if (key == name) {
            const std::string_view value =
                eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
            auto decoded = text::percentDecode(value, text::PlusSign::AsSpace);
            return decoded ? *decoded : std::string(value);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The short domain carries the id as its first path segment. On the other two a valid "v"
// parameter comes first, and the path is tried only when that fails, so "/shorts/abc_123" gives
// "abc_123".
std::optional<std::string> videoIdOf(const ParsedAddress& a, const std::string& host) {
    if (hostMatchesDomain(host, kVideoShortDomain)) {
        return validVideoId(firstPathSegment(a));
    }
    if (!hostMatchesDomain(host, kVideoMainDomain) && !hostMatchesDomain(host, kVideoEmbedDomain)) {
        return std::nullopt;
    }
    if (auto id = validVideoId(queryParameter(a, "v"))) {
        return id;
    }
    const auto segments = nonEmptySegments(a);
    if (segments.size() >= 2) {
        const std::string first = text::toLower(segments[0]);
        if (first == "embed" || first == "shorts" || first == "live") {
            return validVideoId(segments[1]);
        }
    }
    return std::nullopt;
}

std::string photoLinkTitle(const ParsedAddress& a) {
    const std::string first = text::toLower(firstPathSegment(a).value_or(""));
    if (first == "reel" || first == "reels") {
        return "Instagram reel";
    }
    if (first == "p") {
        return "Instagram post";
    }
    return first == "tv" ? "Instagram video" : "Instagram link";
}

// Uses the last segment that is not blank, so a trailing slash does no harm:
// "/docs/my-first_page/" becomes "my first page". A title over 48 units gives way to "Web page",
// and a path without usable segments to "Website".
std::string titleFromPath(const ParsedAddress& a) {
    std::optional<std::string> last;
    for (const std::string& s : a.segments) {
        if (!text::trim(s).empty()) {
            last = s;
        }
    }
    if (!last) {
        return "Website";
    }
    // The segment was decoded once already; an address may carry it encoded twice.
    auto again = text::percentDecode(*last);
    std::string title = again ? *again : *last;
    for (char& c : title) {
        if (c == '-' || c == '_') {
            c = ' ';
        }
    }
    const std::size_t units = text::utf16Length(title);
    return (units >= 1 && units <= 48) ? title : "Web page";
}

}  // namespace

// The order matters: spaces before a break go first, so that blank-looking lines become adjacent
// breaks the last pattern can join. "a\n \n \nb" turns into "a\n\n\nb" and then "a\n\nb". A single
// tab inside a line is kept.
std::string tidyWhitespace(std::string_view text) {
    static const text::Regex blanks("[ \\t]{2,}");
    static const text::Regex spacesBeforeBreak(" +\\n");
    static const text::Regex manyBreaks("\\n{3,}");
    std::string out = blanks.replaceAll(text, " ");
    out = spacesBeforeBreak.replaceAll(out, "\n");
    out = manyBreaks.replaceAll(out, "\n\n");
    return std::string(text::trim(out));
}

std::string linkPreviewTitleFromPath(std::string_view address) {
    const auto parsed = parseAddress(address);
    return parsed ? titleFromPath(*parsed) : "Website";
}

std::string normalizeLinkHost(std::string_view host) {
    std::string h = text::toLower(text::trim(host));
    if (h.rfind("www.", 0) == 0) {
        h.erase(0, 4);
    }
    return h;
}

// The dot check keeps lookalike endings out: "m.youtube.com" matches "youtube.com" because the
// character before the suffix is a dot, while "notyoutube.com" does not.
bool hostMatchesDomain(std::string_view host, std::string_view domain) {
    return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                              host[host.size() - domain.size() - 1] == '.');
}

std::optional<std::string> videoIdFromLink(std::string_view address) {
    const auto parsed = parseAddress(address);
    if (!parsed) {
        return std::nullopt;
    }
    return videoIdOf(*parsed, normalizeLinkHost(parsed->host));
}

ThoughtLinkPreviewData ThoughtLinkPreviewData::fallbackFor(std::string_view address) {
    const auto parsed = parseAddress(address);
    if (!parsed) {
        return {"Website", ""};
    }
    const std::string host = normalizeLinkHost(parsed->host);
    // A video site link without a valid id is not called a video; it falls through to the path
    // title, so "/watch" with no "v" is shown as "watch".
    if (videoIdOf(*parsed, host)) {
        const std::string first = text::toLower(firstPathSegment(*parsed).value_or(""));
        return {first == "shorts" ? "YouTube Short" : "YouTube video", host};
    }
    if (hostMatchesDomain(host, kPhotoDomain)) {
        return {photoLinkTitle(*parsed), host};
    }
    return {titleFromPath(*parsed), host};
}

}  // namespace kestrova::notes
