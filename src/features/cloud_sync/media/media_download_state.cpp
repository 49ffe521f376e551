#include "features/cloud_sync/media/media_download_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

int MediaDownloadNotifier::listen(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

std::optional<double> mediaDownloadFraction(const MediaDownloadState& state) {
    if (!state.totalBytes || *state.totalBytes <= 0) {
        return std::nullopt;
    }
    return std::clamp(
        static_cast<double>(state.receivedBytes) / static_cast<double>(*state.totalBytes), 0.0,
        1.0);
}

namespace {
long percentOf(double fraction) {
    return std::lround(fraction * 100);
}
}  // namespace

std::string formatMediaBytes(std::int64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, value < 100 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return buf;
}

std::string mediaDownloadProgressLabel(const MediaDownloadState& state) {
    const auto fraction = mediaDownloadFraction(state);
    return fraction ? "Downloading… " + std::to_string(percentOf(*fraction)) + "%"
                    : std::string("Downloading…");
}

std::string mediaDownloadStatusLabel(const MediaDownloadState& state, const std::string& idleText,
                                     const std::optional<std::string>& noticeTitle) {
    if (noticeTitle) {
        return *noticeTitle;
    }
    switch (state.stage) {
        case MediaDownloadStage::idle:
            return idleText;
        case MediaDownloadStage::queued:
            return "Downloading…";
        case MediaDownloadStage::downloading:
            return mediaDownloadProgressLabel(state);
        case MediaDownloadStage::failed:
            return "Download failed";
        case MediaDownloadStage::awaitingUpload:
            return "Waiting on another device";
        case MediaDownloadStage::unavailable:
            return "Not in your cloud";
        case MediaDownloadStage::blocked:
            return "Can't download here";
    }
    return idleText;
}

std::string mediaDownloadProgressDetail(const MediaDownloadState& state) {
    const auto fraction = mediaDownloadFraction(state);
    if (!fraction) {
        return "Fetching this file from your cloud…";
    }
    return formatMediaBytes(state.receivedBytes) + " of " + formatMediaBytes(*state.totalBytes) +
           " · " + std::to_string(percentOf(*fraction)) + "%";
}

}  // namespace kestrova::cloud_sync
