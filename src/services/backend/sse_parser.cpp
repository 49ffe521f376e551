/*
 * Splits the body into lines and gathers their fields until a blank line completes an event.
 * feed() keeps the unfinished line and the open event between calls, so a chunk may end anywhere;
 * finish() belongs after the last chunk.
 */
#include "services/backend/sse_parser.h"

namespace kestrova::backend {

std::vector<SseEvent> SseParser::feed(std::string_view chunk) {
    std::vector<SseEvent> out;
    if (overflowed_) {
        return out;
    }
    for (const char c : chunk) {
        // Checked before each byte, line ends included: with a limit of 10, 4 pending and 6 data
        // bytes stop the parser at the next byte.
        if (pending_.size() + data_.size() >= maxEventBytes_) {
            overflowed_ = true;
            pending_.clear();
            data_.clear();
            return out;
        }
        if (skipLf_) {
            skipLf_ = false;
            if (c == '\n') {
                continue;
            }
        }
        if (c == '\r' || c == '\n') {
            // Remembered across calls, so "\r" ending one chunk and "\n" opening the next count as
            // one line end.
            skipLf_ = c == '\r';
            line(pending_, out);
            pending_.clear();
        } else {
            pending_ += c;
        }
    }
    return out;
}

std::optional<SseEvent> SseParser::finish() {
    std::vector<SseEvent> out;
    if (overflowed_) {
        return std::nullopt;
    }
    if (!pending_.empty()) {
        line(pending_, out);
        pending_.clear();
    }
    dispatch(out);
    if (out.empty()) {
        return std::nullopt;
    }
    return out.back();
}

void SseParser::line(std::string_view text, std::vector<SseEvent>& out) {
    if (text.empty()) {
        dispatch(out);
        return;
    }
    if (text.front() == ':') {
        return;  // a comment (servers send them to keep the connection open)
    }
    const auto colon = text.find(':');
    std::string_view field = text.substr(0, colon);
    std::string_view value =
        colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') {
        value.remove_prefix(1);
    }
    if (field == "data") {
        // Tests the flag, not the text, so two empty data lines give "\n".
        if (hasData_) {
            data_ += '\n';
        }
        data_ += value;
        hasData_ = true;
    } else if (field == "event") {
        event_ = value;
    } else if (field == "id") {
        id_ = std::string(value);
    }
}

void SseParser::dispatch(std::vector<SseEvent>& out) {
    // Without a data line nothing is emitted; id_ is not cleared below and carries over to later
    // events.
    if (hasData_) {
        out.push_back(SseEvent{event_.empty() ? "message" : event_, data_, id_});
    }
    event_.clear();
    data_.clear();
    hasData_ = false;
}

}  // namespace kestrova::backend
