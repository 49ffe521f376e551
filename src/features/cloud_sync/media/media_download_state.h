// What a media view knows about a file that is being fetched from the cloud: the stage of its
// download, the bytes so far, and the texts shown for it. One notifier per asset, which the views
// listen to and the download coordinator writes.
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

// The fraction received, 0..1; none while the total is unknown or not above 0.
std::optional<double> mediaDownloadFraction(const MediaDownloadState& state);
// "1.5 KB", "150 MB", "512 B".
std::string formatMediaBytes(std::int64_t bytes);
// The label of an asset's state; `noticeTitle` is the title of its availability notice, if any.
std::string mediaDownloadStatusLabel(const MediaDownloadState& state, const std::string& idleText,
                                     const std::optional<std::string>& noticeTitle = {});
std::string mediaDownloadProgressLabel(const MediaDownloadState& state);
std::string mediaDownloadProgressDetail(const MediaDownloadState& state);

}  // namespace kestrova::cloud_sync
