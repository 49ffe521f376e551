// Incremental reader of server-sent events (text/event-stream): feed it body chunks as they
// arrive, in any split, and take the complete events out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::backend {

struct SseEvent {
    std::string event = "message";
    std::string data;
    std::optional<std::string> id;
    friend bool operator==(const SseEvent&, const SseEvent&) = default;
};

class SseParser {
  public:
    // A server that never ends an event must not grow the reader without bound: past
    // `maxEventBytes` in one event the parser stops and reports overflowed().
    static constexpr std::size_t kDefaultMaxEventBytes = std::size_t{16} << 20;
    explicit SseParser(std::size_t maxEventBytes = kDefaultMaxEventBytes)
        : maxEventBytes_(maxEventBytes) {}

    // The events completed by this chunk, in order (none once overflowed).
    std::vector<SseEvent> feed(std::string_view chunk);
    bool overflowed() const noexcept { return overflowed_; }
    std::size_t maxEventBytes() const noexcept { return maxEventBytes_; }
    // The event still open when the body ends (servers may omit the last blank line).
    std::optional<SseEvent> finish();

  private:
    void line(std::string_view text, std::vector<SseEvent>& out);
    void dispatch(std::vector<SseEvent>& out);

    std::size_t maxEventBytes_;
    bool overflowed_ = false;
    std::string pending_;
    bool skipLf_ = false;
    std::string event_;
    std::string data_;
    bool hasData_ = false;
    std::optional<std::string> id_;
};

}  // namespace kestrova::backend
