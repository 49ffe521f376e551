// The notes whose last tab closed, newest first, without repeats, at most 20. Kept for the
// process only: it starts empty after every start.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrova::home {

class RecentlyClosedNotes {
  public:
    static constexpr std::size_t kLimit = 20;

    const std::vector<std::int64_t>& ids() const { return ids_; }
    bool empty() const { return ids_.empty(); }

    void remember(std::int64_t thoughtId);
    // Returns whether the id was in the list.
    bool forget(std::int64_t thoughtId);
    void clear() { ids_.clear(); }

  private:
    std::vector<std::int64_t> ids_;
};

}  // namespace kestrova::home
