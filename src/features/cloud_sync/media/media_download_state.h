// What a media view knows about a file that is being fetched from the cloud: the stage of its
// download and the bytes so far. One notifier per asset, which the views listen to and the
// download coordinator writes; the texts shown for it are the media view's own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "features/cloud_sync/models/sync_values.h"

namespace kestrova::cloud_sync {

// A value with change listeners, one per asset.
class MediaDownloadNotifier {
  public:
    using Listener = std::function<void(const MediaDownloadState&)>;
    const MediaDownloadState& value() const { return value_; }
    void set(MediaDownloadState next);
    int listen(Listener listener);
    void unlisten(int id) { listeners_.erase(id); }
    bool hasListeners() const { return !listeners_.empty(); }

  private:
    MediaDownloadState value_;
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
};

}  // namespace kestrova::cloud_sync
