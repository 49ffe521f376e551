/*
 * Turns raw relay chunks into JSON events. feed cuts each chunk at its line breaks and hands whole
 * lines to line, which drops them, adds to the last text event or appends a new one. An unfinished
 * line waits in pending_ and a split CR LF is remembered in skipLf_, so one reader serves one
 * stream, its chunks must come in order, and finish comes after the last. Malformed input ends in
 * CloudRelayStreamError. The free functions at the end classify parsed events and read timings.
 */
#include "features/ai/cloud/relay/cloud_relay_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/json/json_reader.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {

std::vector<Json> CloudRelayEventReader::feed(std::string_view chunk) {
    std::vector<Json> out;
    // Merging stops at the chunk's edge, because each call returns its own list and earlier events
    // are already with the caller.
    mergeText_ = false;
    std::size_t start = 0;
    // The last chunk ended in CR, so a leading LF here belongs to that same break. An empty chunk
    // leaves the question open for the next one.
    if (skipLf_ && !chunk.empty()) {
        skipLf_ = false;
        if (chunk.front() == '\n') {
            start = 1;
        }
    }
    while (start < chunk.size()) {
        // The next line break: the first LF, unless a CR comes before it.
        const char* begin = chunk.data() + start;
        const std::size_t rest = chunk.size() - start;
        const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', rest));
        const std::size_t span = lf ? static_cast<std::size_t>(lf - begin) : rest;
        const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', span));
        if (!lf && !cr) {
            break;
        }
        // The CR search stopped at the LF, so a CR found here comes first. In "a\r\nb" the line
        // ends at 1, and the LF at 2 is then stepped over, leaving start at 3.
        const std::size_t end = start + (cr ? static_cast<std::size_t>(cr - begin) : span);
        if (pending_.empty()) {
            line(chunk.substr(start, end - start), out);
        } else {
            pending_.append(chunk.substr(start, end - start));
            line(pending_, out);
            pending_.clear();
        }
        start = end + 1;
        if (cr) {
            if (start < chunk.size()) {
                if (chunk[start] == '\n') {
                    ++start;
                }
            } else {
                skipLf_ = true;
            }
        }
    }
    if (start < chunk.size()) {
        // Checked before appending, so pending_ never grows beyond maxLineBytes_.
        if (pending_.size() + (chunk.size() - start) > maxLineBytes_) {
            throw CloudRelayStreamError("A relay event is too large.");
        }
        pending_.append(chunk.substr(start));
    }
    return out;
}

std::vector<Json> CloudRelayEventReader::finish() {
    std::vector<Json> out;
    mergeText_ = false;
    if (!pending_.empty()) {
        // The text moves to a local because line only gets a view of it; a second finish then
        // finds nothing.
        const std::string last = std::move(pending_);
        pending_.clear();
        line(last, out);
    }
    return out;
}

namespace {

// A text piece the fast path can take as it is: no escapes, quotes or control characters;
// anything beyond ASCII is checked as UTF-8.
bool plainToken(std::string_view token) {
    // Eight bytes at a time: any quote, backslash or control byte, and whether any byte is
    // beyond ASCII.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    // Marks the top bit of bytes smaller than n: 0x1F - 0x20 gives 0xFF and is marked, 0x20 gives
    // 0 and is not. A borrow can mark a neighbour wrongly, but only above a true match, so the
    // test against zero stays exact.
    const auto below = [](std::uint64_t v, std::uint64_t n) {
        return (v - kOnes * n) & ~v & kHighs;
    };
    std::uint64_t special = 0;
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= token.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, token.data() + i, 8);
        high |= word;
        // XOR turns a matching byte into zero, the one value below 1.
        special |=
            below(word ^ (kOnes * '"'), 1) | below(word ^ (kOnes * '\\'), 1) | below(word, 0x20);
    }
    for (; i < token.size(); ++i) {
        const auto byte = static_cast<unsigned char>(token[i]);
        special |= static_cast<std::uint64_t>(byte == '\\' || byte == '"' || byte < 0x20);
        high |= byte;
    }
    if (special != 0) {
        return false;
    }
    if ((high & kHighs) != 0 && !text::isValidUtf8(token)) {
        throw CloudRelayStreamError("The relay stream is not valid UTF-8.");
    }
    return true;
}

}  // namespace

void CloudRelayEventReader::line(std::string_view text, std::vector<Json>& out) {
    if (text.size() < 5 || std::memcmp(text.data(), "data:", 5) != 0) {
        // Line breaks never fall inside a multi-byte sequence, so a line checks on its own.
        if (!text::isValidUtf8(text)) {
            throw CloudRelayStreamError("The relay stream is not valid UTF-8.");
        }
        return;
    }
    const std::string_view payload = text::trim(text.substr(5));
    if (payload.empty()) {
        return;
    }
    // Most of a reply is plain text pieces: read those without the general parser.
    static constexpr std::string_view kTextPrefix = R"({"type":"text","token":")";
    // The size check keeps the prefix's last quote from doubling as the closing one, which would
    // make the length below wrap around.
    if (payload.size() >= kTextPrefix.size() + 2 && payload.starts_with(kTextPrefix) &&
        payload.ends_with("\"}")) {
        // With a further field, as in {"type":"text","token":"a","x":"b"}, this slice contains
        // quotes, so plainToken refuses it and the general parser reads the event.
        const auto token =
            payload.substr(kTextPrefix.size(), payload.size() - kTextPrefix.size() - 2);
        if (plainToken(token)) {
            // Pieces that arrived together are passed on as one: the same text, far fewer events.
            if (mergeText_ && !out.empty()) {
                out.back()["token"].get_ref<std::string&>().append(token);
                return;
            }
            Json event = Json::object();
            event["type"] = "text";
            event["token"] = std::string(token);
            out.push_back(std::move(event));
            mergeText_ = true;
            return;
        }
    }
    if (!text::isValidUtf8(payload)) {
        throw CloudRelayStreamError("The relay stream is not valid UTF-8.");
    }
    auto value = tryReadJson<Json>(payload);
    if (!value || !value->is_object()) {
        throw CloudRelayStreamError("A relay event is not a JSON object.");
    }
    out.push_back(std::move(*value));
    mergeText_ = false;
}

bool isRelayOutputEvent(std::string_view type) {
    return type == "text" || type == "thinking" || type == "tool_call" ||
           type == "provider_state" || type == "reasoning_state" || type == "completion";
}

bool isRelayReasoningEvent(std::string_view type) {
    return type == "thinking" || type == "reasoning_state";
}

// An event without a text "type" gives an empty view, which matches neither kind above.
std::string_view relayEventType(const Json& event) {
    if (!event.is_object()) {
        return {};
    }
    const auto found = event.find("type");
    if (found == event.end() || !found->is_string()) {
        return {};
    }
    return found->get_ref<const std::string&>();
}

std::map<std::string, std::int64_t> relayTimingMap(const Json& value) {
    std::map<std::string, std::int64_t> out;
    if (!value.is_object()) {
        return out;
    }
    for (const auto& [key, entry] : value.items()) {
        if (entry.is_number()) {
            const double number = entry.get<double>();
            // llround has no defined result for infinity or NaN; finite values round halves away
            // from zero, so 12.5 becomes 13.
            if (std::isfinite(number)) {
                out[key] = std::llround(number);
            }
        }
    }
    return out;
}

}  // namespace kestrova::ai
