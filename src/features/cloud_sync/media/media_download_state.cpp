/*
 * Holds one state and tells the listeners when set changes it, skipping equal values; listen hands
 * out increasing ids.
 */
#include "features/cloud_sync/media/media_download_state.h"

#include <vector>

namespace kestrova::cloud_sync {

void MediaDownloadNotifier::set(MediaDownloadState next) {
    if (next == value_) {
        return;
    }
    value_ = std::move(next);
    // A listener may unlisten (or listen) while being told.
    std::vector<Listener> current;
    current.reserve(listeners_.size());
    for (const auto& [id, listener] : listeners_) {
        current.push_back(listener);
    }
    const MediaDownloadState told = value_;
    for (const auto& listener : current) {
        listener(told);
    }
}

// The new listener is not told the current value; it first hears of the next change.
int MediaDownloadNotifier::listen(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

}  // namespace kestrova::cloud_sync
