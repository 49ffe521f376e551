// What made a note match a search (the query words found in it, or the passage a meaning search
// matched), and the short-lived hand-over of that target from a search to the editor that opens
// the note, so the editor can light the matching place once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::search {

struct SearchMatchTarget {
    std::vector<std::string> terms{};  // lower-case, in query order, no repeats
    std::optional<std::string> passage{};

    bool isEmpty() const;
    friend bool operator==(const SearchMatchTarget&, const SearchMatchTarget&) = default;
};

// Terms: the distinct keywords of two or more characters found in the lower-cased text; else
// the trimmed passage of a hit that has no score of either kind; else nothing.
std::optional<SearchMatchTarget> buildSearchMatchTarget(std::string_view plainText,
                                                        const std::optional<std::string>& passage,
                                                        bool hasScores,
                                                        const std::vector<std::string>& keywords);

// The index of the block to light for a target: the one holding the most terms (the first on
// ties), else the first holding the passage; nullopt when none does.
std::optional<std::size_t> jumpBlockIndex(const std::vector<std::string>& blockTexts,
                                          const SearchMatchTarget& target);

// Pending jumps by note id, each kept at most 15 seconds.
class SearchJumps {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::microseconds kLifetime{15'000'000};

    explicit SearchJumps(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // Stores a non-empty target (and notifies); an empty or absent one drops the note's entry
    // without notifying.
    void recordJump(std::int64_t thoughtId, const std::optional<SearchMatchTarget>& target);
    std::optional<SearchMatchTarget> pendingJumpFor(std::int64_t thoughtId);
    bool hasPendingJump(std::int64_t thoughtId) { return pendingJumpFor(thoughtId).has_value(); }
    std::optional<SearchMatchTarget> takePendingJump(std::int64_t thoughtId);

    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

  private:
    struct Entry {
        std::chrono::steady_clock::time_point at;
        SearchMatchTarget target;
    };
    Clock clock_;
    std::map<std::int64_t, Entry> entries_{};
    std::function<void()> listener_{};
};

}  // namespace kestrova::search
