// The app-wide register of AI text that just landed in notes, per note, with the times the
// editor's highlight depends on. Times are readings of a monotonic clock started with the
// holder (microseconds), so a wall-clock change never revives or cuts a highlight.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/state/provider.h"

namespace kestrova::ai {

struct AiLandedBlock {
    std::string text{};
    std::optional<std::string> nodeId{};
    bool applied = false;
    bool waiting = false;
    std::optional<std::int64_t> revealedAt{};
    std::optional<std::int64_t> arrivedAt{};
    friend bool operator==(const AiLandedBlock&, const AiLandedBlock&) = default;
};

// A block an applied edit inserted: its kind and text (only text blocks are recorded).
struct AiLandedNode {
    bool isText = true;
    std::string text{};
};

class AiLandedText {
  public:
    static constexpr std::int64_t kTypedWindowMicros = 7'100'000;
    static constexpr std::int64_t kRevealWindowMicros = 600'000;
    static constexpr std::int64_t kAppliedWindowMicros = 4'200'000;

    // The clock gives microseconds since the holder's creation; the default is a steady
    // stopwatch, tests pass a manual one.
    explicit AiLandedText(std::function<std::int64_t()> clock = {});

    int addListener(std::function<void()> listener);
    void removeListener(int id);

    void recordTyped(std::int64_t thoughtId, const std::string& blockId, std::string_view text);
    void recordApplied(std::int64_t thoughtId, const std::vector<AiLandedNode>& nodes);
    bool stampArrival(std::int64_t thoughtId);
    void startReveal(std::int64_t thoughtId);
    bool hasActive(std::int64_t thoughtId) const;
    bool prune(std::int64_t thoughtId);
    std::vector<AiLandedBlock> blocksFor(std::int64_t thoughtId) const;
    std::int64_t now() const { return clock_(); }
    bool isHighlighted(const AiLandedBlock& block, std::int64_t now) const;

  private:
    void notify();

    std::function<std::int64_t()> clock_;
    std::map<std::int64_t, std::vector<AiLandedBlock>> blocks_{};
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
};

// The app's one register: the open editors and the storage-side edit applier record into it,
// and every editor draws its note's blocks from it.
extern const Provider<std::shared_ptr<AiLandedText>> aiLandedTextProvider;

}  // namespace kestrova::ai
