/*
 * Keeps one pending value per note id, stamped with a serial counted across all notes. A new
 * toggle replaces the note's entry, which makes older serials stale.
 */
#include "features/home_screen/logic/optimistic_done.h"

namespace kestrova::home {

int OptimisticDone::begin(std::int64_t id, bool storedDone) {
    // Starts from what is shown: two quick ticks over a stored false give true, then false.
    const bool shown = value(id).value_or(storedDone);
    pending_[id] = {!shown, ++serial_};
    return serial_;
}

std::optional<bool> OptimisticDone::value(std::int64_t id) const {
    const auto it = pending_.find(id);
    return it == pending_.end() ? std::nullopt : std::optional<bool>(it->second.value);
}

bool OptimisticDone::succeeded(std::int64_t id, int serial) const {
    const auto it = pending_.find(id);
    return it != pending_.end() && it->second.serial == serial;
}

bool OptimisticDone::failed(std::int64_t id, int serial) {
    if (!succeeded(id, serial)) {
        return false;
    }
    pending_.erase(id);
    return true;
}

bool OptimisticDone::expire(std::int64_t id, int serial) {
    return failed(id, serial);
}

bool OptimisticDone::confirm(std::int64_t id, bool storedDone) {
    const auto it = pending_.find(id);
    // Compares values, not serials: a stored note that still disagrees leaves the local value
    // standing.
    if (it == pending_.end() || it->second.value != storedDone) {
        return false;
    }
    pending_.erase(it);
    return true;
}

}  // namespace kestrova::home
