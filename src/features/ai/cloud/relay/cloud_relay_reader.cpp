#include "features/ai/cloud/relay/cloud_relay_reader.h"

#include <cmath>
#include <cstring>

#include "core/json/json_reader.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {

std::vector<Json> CloudRelayEventReader::feed(std::string_view chunk) {
    std::vector<Json> out;
    std::size_t start = 0;
    if (skipLf_ && !chunk.empty()) {
        skipLf_ = false;
        if (chunk.front() == '\n') {
            start = 1;
        }
    }
    for (std::size_t i = start; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c != '\n' && c != '\r') {
            continue;
        }
        if (pending_.empty()) {
            line(chunk.substr(start, i - start), out);
        } else {
            pending_.append(chunk.substr(start, i - start));
            line(pending_, out);
            pending_.clear();
        }
        if (c == '\r') {
            if (i + 1 < chunk.size()) {
                if (chunk[i + 1] == '\n') {
                    ++i;
                }
            } else {
                skipLf_ = true;
            }
        }
        start = i + 1;
    }
    pending_.append(chunk.substr(start));
    return out;
}

std::vector<Json> CloudRelayEventReader::finish() {
    std::vector<Json> out;
    if (!pending_.empty()) {
        const std::string last = std::move(pending_);
        pending_.clear();
        line(last, out);
    }
    return out;
}

void CloudRelayEventReader::line(std::string_view text, std::vector<Json>& out) {
    // Line breaks never fall inside a multi-byte sequence, so a line checks on its own.
    if (!text::isValidUtf8(text)) {
        throw CloudRelayStreamError("The relay stream is not valid UTF-8.");
    }
    if (text.size() < 5 || std::memcmp(text.data(), "data:", 5) != 0) {
        return;
    }
    const std::string_view payload = text::trim(text.substr(5));
    if (payload.empty()) {
        return;
    }
    auto value = tryReadJson<Json>(payload);
    if (!value || !value->is_object()) {
        throw CloudRelayStreamError("A relay event is not a JSON object.");
    }
    out.push_back(std::move(*value));
}

bool isRelayOutputEvent(std::string_view type) {
    return type == "text" || type == "thinking" || type == "tool_call" ||
           type == "provider_state" || type == "reasoning_state" || type == "completion";
}

bool isRelayReasoningEvent(std::string_view type) {
    return type == "thinking" || type == "reasoning_state";
}

std::string relayEventType(const Json& event) {
    if (event.is_object() && event.contains("type") && event["type"].is_string()) {
        return event["type"].get<std::string>();
    }
    return {};
}

std::map<std::string, std::int64_t> relayTimingMap(const Json& value) {
    std::map<std::string, std::int64_t> out;
    if (!value.is_object()) {
        return out;
    }
    for (const auto& [key, entry] : value.items()) {
        if (entry.is_number()) {
            const double number = entry.get<double>();
            if (std::isfinite(number)) {
                out[key] = std::llround(number);
            }
        }
    }
    return out;
}

}  // namespace kestrova::ai
