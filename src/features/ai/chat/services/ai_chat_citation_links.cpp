/*
 * Turns note citations in a text into labelled links and makes the labels. linkifyThoughtCitations
 * collects the cited keys, resolves each one, and fills one map from written key to stable key and
 * another from stable key to label; the text is then rewritten to stable keys before the labels
 * are applied. A label has its white space collapsed, its first web address folded into a page
 * name, and is cut to length last.
 */
#include "features/ai/chat/services/ai_chat_citation_links.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <regex>
#include <vector>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/tables/ai_thought_link.h"
#include "notes/logic/thought_link_preview.h"

namespace kestrova::ai {
namespace {

// Turns each run of white space into one space and drops it at both ends: "  a \n b " becomes "a
// b". A space is written only once another visible character follows, so none can trail.
std::string collapse(std::string_view text) {
    std::string out;
    bool pendingSpace = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const text::DecodedCodePoint decoded = text::decodeUtf8At(text, at);
        if (text::isWhitespace(decoded.codePoint)) {
            pendingSpace = !out.empty();
        } else {
            if (pendingSpace) {
                out += ' ';
                pendingSpace = false;
            }
            out.append(text.substr(at, decoded.size));
        }
        at += decoded.size;
    }
    return out;
}

// Counts grapheme clusters, so a character built from several code points is never cut in half.
// The limit includes the ellipsis.
std::string truncateGraphemes(const std::string& text, std::size_t maxCharacters) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the text goes back uncut.
    if (U_FAILURE(status)) {
        return text;
    }
    breaks->setText(unicode);
    std::vector<int32_t> bounds;
    for (int32_t at = breaks->first(); at != icu::BreakIterator::DONE; at = breaks->next()) {
        bounds.push_back(at);
    }
    // The boundaries include the start and the end, so n clusters give n + 1 of them.
    const std::size_t clusters = bounds.empty() ? 0 : bounds.size() - 1;
    if (clusters <= maxCharacters) {
        return text;
    }
    // There is no room for text beside the ellipsis; a limit of 0 still gives that one character.
    if (maxCharacters <= 1) {
        return "…";
    }
    std::string head;
    // With a limit of 5, "abcdefg" is cut at bounds[4], which is 4, and becomes "abcd…". The
    // bounds are UTF-16 offsets, so the cut has to be made on the ICU string, not on the UTF-8
    // one.
    unicode.tempSubString(0, bounds[maxCharacters - 1]).toUTF8String(head);
    return head + "…";
}

// Only `text` is lowercased, so `prefix` must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

// An absolute http(s) address with a host, "www." getting "https://"; else none.
std::optional<std::string> externalAddress(std::string_view candidate) {
    std::string address(candidate);
    if (startsWithNoCase(address, "www."))
        address = "https://" + address;
    std::size_t hostStart = 0;
    if (startsWithNoCase(address, "https://"))
        hostStart = 8;
    else if (startsWithNoCase(address, "http://"))
        hostStart = 7;
    else
        return std::nullopt;
    // The host runs to the first "/", "?" or "#", or to the end. One that is empty, is a lone
    // colon, or holds a space or "@" is refused.
    const std::size_t hostEnd = address.find_first_of("/?#", hostStart);
    const std::string_view host = std::string_view(address).substr(
        hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    if (host.empty() || host.find_first_of(" @") != std::string_view::npos || host == ":")
        return std::nullopt;
    return address;
}

// Compiled once, on first use. Group 1 is the label and group 2 the address, which ends at the
// first closing parenthesis.
const std::regex& markdownLinkPattern() {
    static const std::regex pattern(R"(\[([^\]]+)\]\(([^)\s][^)]*)\))", std::regex::icase);
    return pattern;
}

// Stops at white space, angle brackets and parentheses, so a link written inside parentheses does
// not take the closing one along.
const std::regex& bareLinkPattern() {
    static const std::regex pattern(R"(((?:https?:\/\/|www\.)[^\s<>()]+))", std::regex::icase);
    return pattern;
}

// A bare link ends before the sentence's closing punctuation.
std::string_view withoutTrailingPunctuation(std::string_view link) {
    while (!link.empty() && std::string_view(".,;:!?'\"").find(link.back()) != std::string::npos)
        link.remove_suffix(1);
    return link;
}

// `start` and `length` are byte positions of the whole match in the text. They can't be worked out
// from `address`, which may have gained a scheme or lost its closing punctuation.
struct FoundLink {
    std::string address;
    std::size_t start = 0;
    std::size_t length = 0;
    std::optional<std::string> label;  // a markdown link's
};

// The first external link: a markdown link (not an image) before any bare one.
std::optional<FoundLink> firstExternalLink(const std::string& text) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), markdownLinkPattern());
         it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        const auto start = static_cast<std::size_t>(m.position(0));
        // A "!" right before the bracket marks a markdown image.
        if (start > 0 && text[start - 1] == '!')
            continue;
        if (auto address = externalAddress(text::trim(m.str(2)))) {
            return FoundLink{*address, start, static_cast<std::size_t>(m.length(0)), m.str(1)};
        }
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), bareLinkPattern());
         it != std::sregex_iterator(); ++it) {
        // `link` is a view into this string, so it needs a named local that outlives the view.
        const std::string whole = it->str(1);
        const std::string_view link = withoutTrailingPunctuation(whole);
        if (auto address = externalAddress(link)) {
            // The whole match goes from the label, its closing punctuation too.
            return FoundLink{*address, static_cast<std::size_t>(it->position(1)), whole.size(),
                             std::nullopt};
        }
    }
    return std::nullopt;
}

// A label that is (or holds) a web address reads as the page's offline name: "Recipe · Tomato
// soup", or "Tomato soup · example.org" for an address alone.
std::string foldExternalLink(std::string s) {
    const auto link = firstExternalLink(s);
    if (!link)
        return s;
    const auto preview = notes::ThoughtLinkPreviewData::fallbackFor(link->address);
    // A markdown link leaves its label in place, while a bare link leaves nothing. Only the first
    // link is folded.
    std::string rest =
        s.substr(0, link->start) + link->label.value_or("") + s.substr(link->start + link->length);
    // Cutting a link out can leave two spaces side by side or one at an end, hence the second
    // collapse.
    rest = collapse(rest);
    if (rest.empty())
        return preview.host.empty() ? preview.title : preview.title + " · " + preview.host;
    return rest + " · " + preview.title;
}

}  // namespace

std::string citationsToLinks(std::string_view text,
                             const std::map<std::string, std::string>& labels) {
    return db::AiThoughtLink::citationsToLinks(text, labels);
}

std::string AiThoughtCitationLabelFormatter::labelFor(
    const std::optional<std::string>& body, const std::optional<std::string>& preview,
    const std::optional<std::string>& title) const {
    return thoughtCitationLabel(body, preview, title, maxCharacters);
}

// The cut comes last because folding can make the label longer than it was.
std::string AiThoughtCitationLabelFormatter::format(std::string_view label) const {
    return truncateGraphemes(foldExternalLink(collapse(label)), maxCharacters);
}

std::string thoughtCitationLabel(const std::optional<std::string>& body,
                                 const std::optional<std::string>& preview,
                                 const std::optional<std::string>& title,
                                 std::size_t maxCharacters) {
    std::string candidate;
    // The title is tried before the preview, and a blank one counts as missing.
    for (const auto* source : {&title, &preview}) {
        if (*source && !collapse(**source).empty()) {
            candidate = collapse(**source);
            break;
        }
    }
    if (candidate.empty()) {
        candidate = body ? collapse(*body) : std::string();
        if (candidate.empty()) {
            // This fallback is returned as it stands, without being cut to `maxCharacters`.
            return "Untitled thought";
        }
    }
    return AiThoughtCitationLabelFormatter{maxCharacters}.format(candidate);
}

// Text and resolver are taken by value, so they live in the coroutine frame across the lookups.
Task<std::string> linkifyThoughtCitations(std::string text, AiCitedThoughtResolver resolve,
                                          bool includeSensitive) {
    text = db::AiThoughtLink::citeWebLinks(text);
    const std::vector<std::string> keys = db::AiThoughtLink::thoughtKeysIn(text);
    if (keys.empty()) {
        co_return text;
    }
    std::map<std::string, std::string> stableKeys;
    std::map<std::string, std::string> labels;
    for (const std::string& key : keys) {
        Task<std::optional<AiCitedThought>> lookup = resolve(key, includeSensitive);
        const std::optional<AiCitedThought> note = co_await std::move(lookup);
        // An unresolved key enters neither map, so the rewrite below gets no stable key for it.
        if (!note) {
            continue;
        }
        // A note without a sync id is keyed by its local id, 42 as "42". Two keys that resolve to
        // the same note end in one stable key and share its label.
        const std::string stable = note->syncId.empty() ? std::to_string(note->id) : note->syncId;
        stableKeys[key] = stable;
        labels[stable] = thoughtCitationLabel(note->bodyPlainText, note->preview, note->title);
    }
    // This must run before citationsToLinks, because the labels are filed under the stable keys
    // and not under the keys as written.
    const std::string rewritten = db::AiThoughtLink::rewriteCitations(
        text, [&](std::string_view key) -> std::optional<std::string> {
            const auto it = stableKeys.find(std::string(key));
            if (it == stableKeys.end()) {
                return std::nullopt;
            }
            return it->second;
        });
    co_return citationsToLinks(rewritten, labels);
}

}  // namespace kestrova::ai
