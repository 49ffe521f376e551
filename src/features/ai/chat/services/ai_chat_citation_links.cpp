#include "features/ai/chat/services/ai_chat_citation_links.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/tables/ai_thought_link.h"
#include "document/title_link_utils.h"
#include "notes/logic/thought_link_preview.h"

namespace kestrova::ai {
namespace {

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

std::string truncateGraphemes(const std::string& text, std::size_t maxCharacters) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return text;
    }
    breaks->setText(unicode);
    std::vector<int32_t> bounds;
    for (int32_t at = breaks->first(); at != icu::BreakIterator::DONE; at = breaks->next()) {
        bounds.push_back(at);
    }
    const std::size_t clusters = bounds.empty() ? 0 : bounds.size() - 1;
    if (clusters <= maxCharacters) {
        return text;
    }
    if (maxCharacters <= 1) {
        return "…";
    }
    std::string head;
    unicode.tempSubString(0, bounds[maxCharacters - 1]).toUTF8String(head);
    return head + "…";
}

}  // namespace

std::string cleanCitationLabel(std::string_view label) {
    return db::AiThoughtLink::cleanLabel(label);
}

std::string citationsToLinks(std::string_view text,
                             const std::map<std::string, std::string>& labels) {
    return db::AiThoughtLink::citationsToLinks(text, labels);
}

std::string AiThoughtCitationLabelFormatter::labelFor(
    const std::optional<std::string>& body, const std::optional<std::string>& preview,
    const std::optional<std::string>& title) const {
    return thoughtCitationLabel(body, preview, title, maxCharacters);
}

std::string AiThoughtCitationLabelFormatter::format(std::string_view label) const {
    std::string s = collapse(label);
    // A web link in a label reads as its page and site, offline: "Notes · example.com/page".
    if (const auto link = thought_editor::firstExternalLink(s)) {
        const notes::ThoughtLinkPreviewData preview =
            notes::ThoughtLinkPreviewData::fallbackFor(link->address);
        const std::size_t from = text::utf16ToUtf8Offset(s, link->start);
        const std::size_t to = text::utf16ToUtf8Offset(s, link->end);
        // A markdown link leaves its label; a bare address leaves nothing.
        const bool markdown = from < s.size() && s[from] == '[';
        const std::string rest =
            collapse(s.substr(0, from) + (markdown ? link->text : "") + s.substr(to));
        s = rest.empty() ? preview.title + " \u00B7 " + preview.host
                         : rest + " \u00B7 " + preview.title;
    }
    return truncateGraphemes(s, maxCharacters);
}

std::string thoughtCitationLabel(const std::optional<std::string>& body,
                                 const std::optional<std::string>& preview,
                                 const std::optional<std::string>& title,
                                 std::size_t maxCharacters) {
    std::string candidate;
    for (const auto* source : {&title, &preview}) {
        if (*source && !collapse(**source).empty()) {
            candidate = collapse(**source);
            break;
        }
    }
    if (candidate.empty()) {
        candidate = body ? collapse(*body) : std::string();
        if (candidate.empty()) {
            return "Untitled thought";
        }
    }
    return AiThoughtCitationLabelFormatter{maxCharacters}.format(candidate);
}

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
        if (!note) {
            continue;
        }
        const std::string stable = note->syncId.empty() ? std::to_string(note->id) : note->syncId;
        stableKeys[key] = stable;
        labels[stable] = thoughtCitationLabel(note->bodyPlainText, note->preview, note->title);
    }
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
