/*
 * Turns the state of a media file's download into the texts and the action the user sees.
 * mediaAvailabilityNotice looks at storage limits first and at the download stage after that.
 * mediaStatusTexts takes the resulting notice and either passes its texts on or builds progress
 * texts from the byte counts. These functions work from their arguments alone and keep no state. A
 * download source that ignores requests and reports the default state is supplied as well.
 */
#include "features/thought_editor/media/media_availability.h"

#include <algorithm>
#include <cmath>

#include "core/text/whitespace.h"
#include "features/thought_editor/media/attachment_labels.h"

namespace kestrova::media {
namespace {

// One notice for both causes in storageFullNotice. It offers no action, since trying again would
// not free any space.
MediaAvailabilityNotice storageFull() {
    return {"Not enough sync storage",
            "There is not enough sync storage in your plan to keep this file synced on this "
            "device.",
            std::nullopt, MediaAvailabilityAction::none};
}

// Ignores requests and retries, and does not call the listener back. listen answers a null handle,
// so holders must accept null.
class IdleSource : public MediaDownloadSource {
  public:
    MediaDownloadState stateFor(const std::string&) const override { return {}; }
    void request(const std::string&, bool) override {}
    void retry(const std::string&) override {}
    std::shared_ptr<void> listen(const std::string&,
                                 std::function<void(const MediaDownloadState&)>) override {
        return nullptr;
    }
};

// Rounds to the nearest whole number: 0.996 gives 100, so 100% can show shortly before the last
// byte arrives.
int percentOf(double fraction) {
    return static_cast<int>(std::lround(fraction * 100));
}

}  // namespace

// None when the total is unknown or not positive, which also rules out dividing by zero. The clamp
// covers a count that passes the announced total: 120 of 100 bytes gives 1.0.
std::optional<double> MediaDownloadState::fraction() const {
    if (!totalBytes || *totalBytes <= 0) {
        return std::nullopt;
    }
    return std::clamp(static_cast<double>(receivedBytes) / static_cast<double>(*totalBytes), 0.0,
                      1.0);
}

std::optional<MediaAvailabilityNotice> storageFullNotice(
    const std::optional<db::MediaAsset>& asset, std::optional<std::int64_t> remainingFileBytes) {
    // A recorded reason decides at once, even if the remaining space is unknown or the asset has a
    // remote path.
    if (asset && asset->unavailableReason &&
        text::trim(*asset->unavailableReason) == "cloud_storage_full") {
        return storageFull();
    }
    // An asset with a remote path is already stored remotely, so the remaining space is not
    // weighed against its size.
    if (!asset || (asset->remoteObjectPath && !text::trim(*asset->remoteObjectPath).empty())) {
        return std::nullopt;
    }
    const std::int64_t size = asset->byteSize;
    // An unknown allowance or a size below 1 gives no notice. An exact fit is enough: 500 bytes
    // left for a 500-byte file gives none, 499 left gives the notice.
    if (!remainingFileBytes || size < 1 || *remainingFileBytes >= size) {
        return std::nullopt;
    }
    return storageFull();
}

MediaAvailabilityNotice mediaAvailabilityNotice(const std::optional<db::MediaAsset>& asset,
                                                const MediaDownloadState& state,
                                                std::optional<std::int64_t> remainingFileBytes) {
    if (auto full = storageFullNotice(asset, remainingFileBytes)) {
        return *full;
    }
    // The source's own message wins over the fixed text. The idle, queued and downloading stages
    // do not use it. The trailing underscore is needed because `or` is an operator word in C++.
    const auto or_ = [&](const char* fixed) { return state.message.value_or(fixed); };
    switch (state.stage) {
        case MediaDownloadStage::idle:
            return {"Not on this device", "Click to fetch this file from your cloud.", std::nullopt,
                    MediaAvailabilityAction::none};
        case MediaDownloadStage::queued:
        case MediaDownloadStage::downloading:
            return {"Downloading", "Fetching this file from your cloud.", std::nullopt,
                    MediaAvailabilityAction::none};
        case MediaDownloadStage::failed:
            return {"Download failed", or_("This device can't reach the cloud right now."),
                    "Try again", MediaAvailabilityAction::retry};
        case MediaDownloadStage::awaitingUpload:
            return {"Waiting on another device",
                    or_("The device that added this file has not uploaded it yet."), "Check again",
                    MediaAvailabilityAction::retry};
        case MediaDownloadStage::unavailable:
            return {"Not in your cloud", or_("Your cloud no longer has this file."), std::nullopt,
                    MediaAvailabilityAction::none};
        case MediaDownloadStage::blocked:
            return {"Can't download here", or_("Sign in to cloud sync to download this file."),
                    "Try again", MediaAvailabilityAction::retry};
    }
    return {};
}

MediaStatusTexts mediaStatusTexts(const MediaAvailabilityNotice& notice,
                                  const MediaDownloadState& state, bool autoDownload) {
    MediaStatusTexts out;
    // With automatic download an idle file counts as in progress, so the user is not told to click
    // for something that starts by itself.
    out.progress = state.stage == MediaDownloadStage::queued ||
                   state.stage == MediaDownloadStage::downloading ||
                   (autoDownload && state.stage == MediaDownloadStage::idle);
    if (!out.progress) {
        out.title = notice.title;
        out.message = notice.message;
        out.compactText = notice.title;
        return out;
    }
    const auto fraction = state.fraction();
    out.title = "Downloading";
    out.compactText = fraction ? "Downloading… " + std::to_string(percentOf(*fraction)) + "%"
                               : std::string("Downloading…");
    // The same test as in fraction(), so the else branch has a fraction and the 0 there is a mere
    // fallback. With 512 of 2048 bytes the fraction is 0.25 and the text ends in "25%".
    if (!state.totalBytes || *state.totalBytes <= 0) {
        out.message = "Fetching this file from your cloud…";
    } else {
        out.message = formatByteSize(state.receivedBytes) + " of " +
                      formatByteSize(*state.totalBytes) + " · " +
                      std::to_string(percentOf(fraction.value_or(0))) + "%";
    }
    return out;
}

// Each call makes a new object, which holds no data of its own.
std::shared_ptr<MediaDownloadSource> idleMediaDownloadSource() {
    return std::make_shared<IdleSource>();
}

}  // namespace kestrova::media
