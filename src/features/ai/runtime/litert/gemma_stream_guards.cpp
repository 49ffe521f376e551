/*
 * Decides which reply text may be shown and whether a reply needs continuing. Text passes
 * GemmaToolCallStreamGuard first, which holds a reply back while its start may still become a JSON
 * tool call. In a continued reply it then passes GemmaContinuationStreamStitcher, which holds the
 * start until it can be compared with the text already shown. Both buffer in add, pass text
 * straight on once they have let it go, and need a finish call to give up what is left.
 * GemmaGenerationContinuationPolicy then judges the segment from its token counts and the shape of
 * its ending.
 */
#include "features/ai/runtime/litert/gemma_stream_guards.h"

#include <algorithm>
#include <cmath>

#include "core/json/json_reader.h"
#include "core/text/utf.h"
#include "features/ai/harness/tools/ai_token_estimator.h"
#include "features/ai/runtime/models/model_text.h"
#include "features/ai/runtime/services/runtime_routines.h"

namespace kestrova::ai {
namespace {

using OrderedJson = nlohmann::ordered_json;

// These are matched against text stripped of whitespace, so they must contain none themselves or
// they would never match.
constexpr std::string_view kToolCallsPrefix = R"({"tool_calls")";
constexpr std::string_view kAssistantPrefix = R"({"role":"assistant")";
constexpr std::string_view kAssistantCallsPrefix = R"({"role":"assistant","tool_calls")";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Whitespace inside JSON strings goes too, so the result serves for prefix tests only; the guard
// parses and releases the untouched held_ text.
std::string withoutWhitespace(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (!isSpace(c)) {
            out += c;
        }
    }
    return out;
}

// Ignores key order, which ordered_json's own == does not: {"a":1,"b":2} equals {"b":2,"a":1}.
// With equal sizes, finding each key of a in b is enough to rule out extra keys in b. Array order
// still counts.
bool deepEqual(const OrderedJson& a, const OrderedJson& b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (const auto& [key, value] : a.items()) {
            const auto it = b.find(key);
            if (it == b.end() || !deepEqual(value, *it)) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!deepEqual(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

// Takes arguments given as an object or as a string holding an encoded object. Anything else, such
// as null, an array or a string that does not decode, becomes an empty object, so the call
// survives without arguments.
OrderedJson argumentsOf(const OrderedJson& value) {
    if (value.is_object()) {
        return value;
    }
    if (value.is_string()) {
        if (auto decoded = tryReadJson<OrderedJson>(value.get<std::string>());
            decoded && decoded->is_object()) {
            return *decoded;
        }
    }
    return OrderedJson::object();
}

std::size_t countOf(const std::string& text, std::string_view needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

// Opening "<tag" then whitespace or ">"; closing "</tag", optional whitespace, ">".
std::pair<std::size_t, std::size_t> tagCounts(const std::string& lower, const std::string& tag) {
    std::size_t open = 0;
    std::size_t close = 0;
    for (std::size_t at = lower.find('<'); at != std::string::npos; at = lower.find('<', at + 1)) {
        if (lower.compare(at + 1, tag.size(), tag) == 0) {
            const std::size_t after = at + 1 + tag.size();
            // The character after the name is tested so that "<divider>" does not count as an open
            // div.
            if (after < lower.size() && (isSpace(lower[after]) || lower[after] == '>')) {
                ++open;
            }
        } else if (lower.compare(at + 1, 1 + tag.size(), "/" + tag) == 0) {
            std::size_t after = at + 2 + tag.size();
            while (after < lower.size() && isSpace(lower[after])) {
                ++after;
            }
            if (after < lower.size() && lower[after] == '>') {
                ++close;
            }
        }
    }
    return {open, close};
}

// A total lower than before is taken as a counter that restarted, so all of it counts: 120 then
// 150 gives 30, but 120 then 40 gives 40.
std::int64_t delta(std::int64_t after, std::int64_t before) {
    if (after < 1 || after == before) {
        return 0;
    }
    return after > before ? after - before : after;
}

}  // namespace

std::vector<std::string> GemmaToolCallStreamGuard::add(const std::string& chunk) {
    if (released_) {
        return {chunk};
    }
    held_ += chunk;
    const std::string c = withoutWhitespace(held_);
    if (c.empty()) {
        return {};
    }
    // A recognised call stays held for the rest of the reply, so that finish can parse the
    // complete JSON together with any text behind it.
    if (c.starts_with(kToolCallsPrefix) ||
        (c.starts_with(kAssistantPrefix) && c.find("\"tool_calls\"") != std::string::npos)) {
        sawToolCall_ = true;
        return {};
    }
    // Still undecided: {"to may yet become the tool_calls key, while {"total fits no prefix and is
    // released. An assistant object without that key is held up to 256 units, which leaves room
    // for other fields ahead of tool_calls.
    if (kToolCallsPrefix.starts_with(c) || kAssistantCallsPrefix.starts_with(c) ||
        (c.starts_with(kAssistantPrefix) && text::utf16Length(c) <= 256)) {
        return {};
    }
    // Release is final: from here on chunks pass unexamined, even if a tool call follows later in
    // the reply.
    released_ = true;
    std::string all = std::move(held_);
    held_.clear();
    return {std::move(all)};
}

// After a release held_ is empty and so is the result. Held text that does not parse is dropped if
// a native call arrived or its start had matched a tool call; otherwise it was ordinary text, such
// as a lone "{", and is given back.
GemmaToolCallGuardResult GemmaToolCallStreamGuard::finish(bool hasNativeCalls) {
    std::string text = std::move(held_);
    held_.clear();
    if (auto parsed = parseJsonToolCall(text)) {
        return std::move(*parsed);
    }
    if (hasNativeCalls || sawToolCall_) {
        return {};
    }
    return {{}, std::move(text)};
}

std::optional<GemmaToolCallGuardResult> parseJsonToolCall(const std::string& text) {
    const auto start = text.find('{');
    if (start == std::string::npos) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < start; ++i) {
        if (!isSpace(text[i])) {
            return std::nullopt;
        }
    }
    const auto end = matchingBraceEnd(text, start);
    if (!end) {
        return std::nullopt;
    }
    const auto decoded =
        tryReadJson<OrderedJson>(std::string_view(text).substr(start, *end - start));
    // The contains test must come before the lookup, because indexing a const nlohmann object with
    // a missing key is undefined behaviour.
    if (!decoded || !decoded->is_object() || !decoded->contains("tool_calls") ||
        !(*decoded)["tool_calls"].is_array()) {
        return std::nullopt;
    }
    GemmaToolCallGuardResult result;
    for (const auto& item : (*decoded)["tool_calls"]) {
        if (!item.is_object()) {
            continue;
        }
        // Name and arguments may sit in a nested "function" object or directly in the item. An
        // item without a usable name is skipped and the others still count.
        const OrderedJson& source =
            item.contains("function") && item["function"].is_object() ? item["function"] : item;
        if (!source.contains("name") || !source["name"].is_string()) {
            continue;
        }
        const std::string name = trimmedText(source["name"].get<std::string>());
        if (name.empty()) {
            continue;
        }
        result.calls.push_back({name,
                                source.contains("arguments") ? argumentsOf(source["arguments"])
                                                             : OrderedJson::object(),
                                std::nullopt});
    }
    if (result.calls.empty()) {
        return std::nullopt;
    }
    std::string rest = text.substr(*end);
    const auto first = std::find_if_not(rest.begin(), rest.end(), isSpace);
    result.text.assign(first, rest.end());
    return result;
}

bool sameCall(const AiFunctionCall& a, const AiFunctionCall& b) {
    return a.name == b.name && deepEqual(a.arguments, b.arguments);
}

std::vector<std::string> GemmaContinuationStreamStitcher::add(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    if (resolved_) {
        return {text};
    }
    pending_ += text;
    if (text::utf16Length(pending_) >= kPendingThreshold) {
        return flush();
    }
    return {};
}

std::vector<std::string> GemmaContinuationStreamStitcher::finish() {
    return resolved_ ? std::vector<std::string>{} : flush();
}

std::vector<std::string> GemmaContinuationStreamStitcher::flush() {
    resolved_ = true;
    std::u16string p = text::toUtf16(pending_);
    pending_.clear();
    const std::u16string b = text::toUtf16(base_);
    // Tries the longest overlap first, so a repeated phrase is removed whole. With a base ending
    // in "the quick brown" and pending text "quick brown fox", the match is found at n = 11 and "
    // fox" remains. Matches under 8 units stay in the text, as they may be chance.
    for (std::size_t n = std::min({b.size(), p.size(), kMaxOverlap}); n >= 8; --n) {
        if (b.compare(b.size() - n, n, p, 0, n) == 0) {
            p.erase(0, n);
            break;
        }
    }
    // Runs after the overlap is gone, so it sees the real seam and keeps the two parts from adding
    // up to an extra blank line.
    if (!b.empty() && b.back() == u'\n' && !p.empty() && p.front() == u'\n') {
        p.erase(0, 1);
    }
    if (p.empty()) {
        return {};
    }
    return {text::fromUtf16(p)};
}

bool looksTruncated(const std::string& raw) {
    std::string text = raw;
    while (!text.empty() && isSpace(text.back())) {
        text.pop_back();
    }
    if (text.empty()) {
        return false;
    }
    // An odd number of fences means a code block is still open, which outweighs any closing
    // punctuation on the last line.
    if (countOf(text, "```") % 2 == 1) {
        return true;
    }
    const std::string lower = asciiLower(text);
    for (const char* tag : {"html", "body", "main", "div", "section"}) {
        const auto [open, close] = tagCounts(lower, tag);
        if (close < open) {
            return true;
        }
    }
    if (std::count(text.begin(), text.end(), '}') < std::count(text.begin(), text.end(), '{')) {
        return true;
    }
    // The ellipsis takes several bytes in UTF-8, so the single-byte test on text.back() below
    // could not recognise it.
    if (text.ends_with("…")) {
        return false;
    }
    static constexpr std::string_view kClosing = ".!?'\"`)]}>";
    return kClosing.find(text.back()) == std::string_view::npos;
}

GemmaContinuationDecision GemmaGenerationContinuationPolicy::decide(const std::string& rawText,
                                                                    std::int64_t generatedAfter,
                                                                    std::int64_t generatedBefore,
                                                                    int outputReserve) {
    const std::int64_t generated = delta(generatedAfter, generatedBefore);
    // The limit counts as hit slightly early. A reserve of 1024 gives a margin of 21, so 1003
    // tokens are enough; a reserve of 100 falls back to the minimum of 8, so 92 are.
    const std::int64_t margin =
        std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(0.02 * outputReserve)), 8);
    const bool hitLimit = generated > 0 && generated >= outputReserve - margin;
    // Covers chats whose counters show no limit, for instance when the statistics could not be
    // read: the text must fill three quarters of the reserve by estimate and also look unfinished.
    const bool cutOff = AiTokenEstimator::countText(rawText) >=
                            static_cast<int>(std::floor(0.75 * outputReserve)) &&
                        looksTruncated(rawText);
    return {hitLimit || cutOff};
}

AiInferenceMetrics liteRtSegmentMetrics(const LiteRtRuntimeStats& before,
                                        const LiteRtRuntimeStats& after, std::int64_t elapsedMs) {
    const auto counters = [](const LiteRtRuntimeStats& stats) {
        return AiSessionCounters{stats.tokensRead, stats.tokensGenerated, stats.timeToFirstTokenMs,
                                 stats.decodeTokensPerSecond};
    };
    return metricsFromSessionCounters(counters(after), counters(before), elapsedMs);
}

// Spaces and tabs are only remembered, and one space is written when the next kept character
// arrives, a line feed included: "a", tab, space, CR, LF, "b" becomes "a", space, LF, "b".
std::string normalizeLiteRtText(const std::string& text) {
    std::string out;
    bool pendingSpace = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            c = '\n';
        }
        // Without the cast, UTF-8 bytes above 0x7F would be negative where char is signed and
        // would be dropped as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\n' && c != '\t') {
            continue;  // control characters
        }
        if (c == ' ' || c == '\t') {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace) {
            out += ' ';
            pendingSpace = false;
        }
        out += c;
    }
    if (pendingSpace) {
        out += ' ';
    }
    return trimmedText(out);
}

}  // namespace kestrova::ai
