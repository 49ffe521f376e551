/*
 * Numbers the notes a reply cites, rewrites its citations with those numbers and keeps the labels
 * of the sources list. AiCitationLabels works in pairs of calls: begin hands out keys and marks
 * them pending, and once they are looked up finish needs the same keys back to release them. In
 * between, labelFor answers with a placeholder.
 */
#include "features/ai/chat/markdown/ai_markdown_citations.h"

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "db/tables/ai_thought_link.h"

#include <stdexcept>

namespace kestrova::ai {

AiCitationNumbers numberAiCitations(std::string_view cleaned) {
    AiCitationNumbers numbers;
    numbers.keys = db::AiThoughtLink::thoughtKeysIn(cleaned);
    for (std::size_t i = 0; i < numbers.keys.size(); ++i) {
        // Numbers are positions counted from 1: keys 7 and 3, in that order, become "(1)" and
        // "(2)".
        numbers.labels[numbers.keys[i]] = "(" + std::to_string(i + 1) + ")";
    }
    return numbers;
}

std::string labelAiCitations(std::string_view text, const AiCitationNumbers& numbers) {
    return db::AiThoughtLink::labelCitations(text, numbers.labels, /*hideUnresolvedIds=*/true);
}

std::optional<std::string> aiCitationTapUri(std::string_view target) {
    const std::string uri = db::AiThoughtLink::thoughtUri(text::trim(target));
    // The URI counts only if a key can be read back out of it, so other link targets give none.
    if (!db::AiThoughtLink::keyFromUri(uri)) {
        return std::nullopt;
    }
    return uri;
}

std::string aiSourcesHeading(std::size_t keyCount) {
    return keyCount == 1 ? "Source" : "Sources";
}

std::string aiCitationPlaceholder(std::string_view key) {
    if (db::isLocalThoughtKey(key)) {
        return "Thought #" + std::string(key);
    }
    return "Note";
}

std::optional<std::string> cleanResolvedCitationLabel(std::optional<std::string> answer) {
    if (!answer) {
        return std::nullopt;
    }
    std::string out;
    bool blank = false;
    std::string_view s = text::trim(*answer);
    for (std::size_t i = 0; i < s.size();) {
        // Runs of any white space (multi-byte blanks included) become one blank.
        std::size_t next = i + 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Taking them along keeps ch a
        // whole character, which the trim test below needs.
        while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80) {
            ++next;
        }
        const std::string_view ch = s.substr(i, next - i);
        if (text::trim(ch).empty()) {
            blank = true;
        } else {
            // The blank waits for the next visible character, so "a \t b" gives "a b".
            if (blank) {
                out += ' ';
            }
            blank = false;
            out += ch;
        }
        i = next;
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

Task<std::optional<std::string>> resolveAiThoughtCitationLabel(std::string key,
                                                               AiCitationThoughtFinder find) {
    std::optional<AiCitedThought> thought;
    try {
        // Calling an empty std::function would throw as well; this gives the log a clearer message
        // on the same path.
        if (!find) {
            throw std::runtime_error("no note lookup");
        }
        thought = co_await find(key);
    } catch (...) {
        debugLog("Failed to resolve AI thought citation label " + key + ": " +
                     describeError(std::current_exception()),
                 "LOCAL_AI");
        co_return std::nullopt;
    }
    // A missing note gets a real label, which finish stores, so it is not looked up again. A
    // failed lookup gives none, and a later begin can ask for that key once more.
    if (!thought) {
        co_return std::string(kUnavailableNoteLabel);
    }
    co_return kChatCitationLabels.labelFor(thought->bodyPlainText, thought->preview,
                                           thought->title);
}

std::vector<std::string> AiCitationLabels::begin(std::string_view text) {
    return begin(db::AiThoughtLink::thoughtKeysIn(text));
}

std::vector<std::string> AiCitationLabels::begin(std::vector<std::string> keys) {
    // The cut comes before known keys are filtered out: a 41st key is not asked for even when the
    // first 40 all have labels.
    if (keys.size() > kAiCitationLookupLimit) {
        keys.resize(kAiCitationLookupLimit);
    }
    std::vector<std::string> wanted;
    for (auto& key : keys) {
        if (!resolved_.contains(key) && !pending_.contains(key)) {
            // Marking at once keeps a key that is twice in the list from being handed out twice.
            // It has to come before the move below, which empties key of its dependable value.
            pending_.insert(key);
            wanted.push_back(std::move(key));
        }
    }
    return wanted;
}

bool AiCitationLabels::finish(const std::vector<std::string>& keys,
                              const std::vector<std::optional<std::string>>& answers) {
    bool added = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Released whatever the answer, or a key without one would stay pending and never be asked
        // for again. Answers missing at the end count as none.
        pending_.erase(keys[i]);
        if (i < answers.size()) {
            if (auto label = cleanResolvedCitationLabel(answers[i])) {
                resolved_[keys[i]] = std::move(*label);
                added = true;
            }
        }
    }
    return added;
}

std::string AiCitationLabels::labelFor(const std::string& key) const {
    if (const auto it = resolved_.find(key); it != resolved_.end()) {
        return it->second;
    }
    return aiCitationPlaceholder(key);
}

}  // namespace kestrova::ai
