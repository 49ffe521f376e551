// The task checkbox's local state: a tick shows at once and is held until the stored note agrees,
// or 3 s after its write succeeded; a failed write drops it. Only the latest toggle of a note may
// end its local state, so a slow first write cannot undo a second tick.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace kestrova::home {

class OptimisticDone {
  public:
    // A tick on a note whose stored state is `storedDone`: the local value becomes the opposite
    // of what is shown now. Gives the toggle's number.
    int begin(std::int64_t id, bool storedDone);
    std::optional<bool> value(std::int64_t id) const;
    // The write of toggle `serial` succeeded: true when it is still the latest (hold it 3 s).
    bool succeeded(std::int64_t id, int serial) const;
    // The write failed: true when it was the latest (the local value is dropped; shake the row).
    bool failed(std::int64_t id, int serial);
    // The hold of toggle `serial` ended: true when that dropped the local value.
    bool expire(std::int64_t id, int serial);
    // The stored note shows `storedDone`: a matching local value is confirmed and dropped.
    bool confirm(std::int64_t id, bool storedDone);

  private:
    struct Pending {
        bool value = false;
        int serial = 0;
    };
    std::map<std::int64_t, Pending> pending_;
    int serial_ = 0;
};

}  // namespace kestrova::home
