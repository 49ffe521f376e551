// Reads the relay's event stream: UTF-8 text split into lines at LF, CR LF or CR, where every
// "data:" line holds one JSON object; other lines are ignored and there is no end marker.
// Plain text pieces that follow each other within one chunk come out as one text event. Also
// the event kinds the relay readers tell apart, and its timing maps.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

// Thrown for malformed UTF-8 or a data line that is not a JSON object.
class CloudRelayStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class CloudRelayEventReader {
  public:
    // A relay that never ends a line must not grow the reader without bound.
    static constexpr std::size_t kDefaultMaxLineBytes = std::size_t{16} << 20;
    explicit CloudRelayEventReader(std::size_t maxLineBytes = kDefaultMaxLineBytes)
        : maxLineBytes_(maxLineBytes) {}

    // The events completed by this chunk, in order.
    std::vector<Json> feed(std::string_view chunk);
    // The events of a last line without a line break.
    std::vector<Json> finish();

  private:
    void line(std::string_view text, std::vector<Json>& out);

    std::size_t maxLineBytes_;
    std::string pending_;
    bool skipLf_ = false;
    bool mergeText_ = false;  // the last event of this chunk is a plain text piece
};

// "text", "thinking", "tool_call", "provider_state", "reasoning_state", "completion".
bool isRelayOutputEvent(std::string_view type);
// "thinking", "reasoning_state".
bool isRelayReasoningEvent(std::string_view type);
// The event's "type", or empty; a view into the event.
std::string_view relayEventType(const Json& event);

// String keys with number values, rounded to whole milliseconds; anything else is dropped.
std::map<std::string, std::int64_t> relayTimingMap(const Json& value);

}  // namespace kestrova::ai
