#include "features/ai/chat/services/ai_chat_citation_links.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/tables/ai_thought_link.h"

namespace kestrova::ai {
namespace {

const text::Regex& citationPattern() {
    static const text::Regex re(
        R"(\[thought:([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}|[0-9]+)\])");
    return re;
}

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

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

struct Stretch {
    std::string_view text;
    bool code = false;
};

// Inline code: a backtick run opens a span that the next run of the same length closes; an
// unclosed span reaches the end.
std::vector<Stretch> splitCode(std::string_view text) {
    std::vector<Stretch> out;
    std::size_t prose = 0;
    std::size_t i = 0;
    const auto runAt = [&](std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && text[end] == '`') {
            ++end;
        }
        return end - at;
    };
    while (i < text.size()) {
        if (text[i] != '`') {
            ++i;
            continue;
        }
        const std::size_t open = runAt(i);
        std::size_t j = i + open;
        std::size_t close = text.size();
        while (j < text.size()) {
            if (text[j] != '`') {
                ++j;
                continue;
            }
            const std::size_t run = runAt(j);
            if (run == open) {
                close = j + run;
                break;
            }
            j += run;
        }
        if (i > prose) {
            out.push_back({text.substr(prose, i - prose), false});
        }
        out.push_back({text.substr(i, close - i), true});
        i = close;
        prose = close;
    }
    if (prose < text.size()) {
        out.push_back({text.substr(prose), false});
    }
    return out;
}

bool isEscapedAt(std::string_view text, std::size_t index) {
    std::size_t count = 0;
    while (index > count && text[index - count - 1] == '\\') {
        ++count;
    }
    return count % 2 == 1;
}

bool isStandalone(std::string_view stretch, std::size_t start, std::size_t end) {
    const std::size_t openWiki = stretch.rfind("[[", start);
    const std::size_t closeWiki = stretch.rfind("]]", start);
    if (openWiki != std::string_view::npos &&
        (closeWiki == std::string_view::npos || openWiki > closeWiki)) {
        return false;
    }
    if (isEscapedAt(stretch, start) || (start > 0 && stretch[start - 1] == '[')) {
        return false;
    }
    return end >= stretch.size() || (stretch[end] != ']' && stretch[end] != '(');
}

std::string linkStretch(std::string_view stretch,
                        const std::map<std::string, std::string>& labels) {
    std::string out;
    std::size_t copied = 0;
    for (const text::RegexMatch& m : citationPattern().findAll(stretch)) {
        const std::size_t start = m.start();
        const std::size_t end = start + m.group().size();
        if (!isStandalone(stretch, start, end)) {
            continue;
        }
        const auto label = labels.find(std::string(m.group(1)));
        if (label != labels.end()) {
            std::string shown = cleanCitationLabel(label->second);
            replaceAll(shown, "·", "-");
            out.append(stretch.substr(copied, start - copied));
            out += "[" + shown + "](" + db::AiThoughtLink::thoughtUri(m.group(1)) + ")";
        } else {
            std::size_t keep = start;
            while (keep > copied && stretch[keep - 1] == ' ') {
                --keep;
            }
            out.append(stretch.substr(copied, keep - copied));
        }
        copied = end;
    }
    out.append(stretch.substr(copied));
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
    std::string out = collapse(label);
    replaceAll(out, "|", "·");
    replaceAll(out, "[", "(");
    replaceAll(out, "]", ")");
    return out.empty() ? "Thought" : out;
}

std::string citationsToLinks(std::string_view text,
                             const std::map<std::string, std::string>& labels) {
    if (text.find("thought:") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    for (const Stretch& stretch : splitCode(text)) {
        out += stretch.code ? std::string(stretch.text) : linkStretch(stretch.text, labels);
    }
    return out;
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
    return truncateGraphemes(candidate, maxCharacters);
}

Task<std::string> linkifyThoughtCitations(std::string text, AiCitedThoughtResolver resolve,
                                          bool includeSensitive) {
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
