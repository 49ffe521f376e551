/*
 * Presents the sync engine's download coordinator to the media blocks through their own interface.
 * Each call fetches the coordinator afresh, and without one it gives a default state, does nothing
 * or returns a null handle. States on their way out, whether asked for or sent to a listener, pass
 * through converted.
 */
#include "app/startup/media_download_source.h"

#include "core/async/task.h"
#include "features/cloud_sync/media/media_download_coordinator.h"

namespace kestrova::app {

namespace {

// The stage crosses over by its number, so both enums must give each stage the same value.
media::MediaDownloadState converted(const cloud_sync::MediaDownloadState& state) {
    media::MediaDownloadState out;
    out.stage = static_cast<media::MediaDownloadStage>(static_cast<int>(state.stage));
    out.receivedBytes = state.receivedBytes;
    out.totalBytes = state.totalBytes;
    out.message = state.message;
    return out;
}

// Stops the build when `blocked` has different numbers, as after adding a stage before it in one
// enum only. It compares just this stage; the order of the others has to be kept alike by hand.
static_assert(static_cast<int>(media::MediaDownloadStage::blocked) ==
              static_cast<int>(cloud_sync::MediaDownloadStage::blocked));

class CoordinatorSource final : public media::MediaDownloadSource {
  public:
    CoordinatorSource(
        std::function<std::shared_ptr<cloud_sync::MediaDownloadCoordinator>()> coordinator,
        std::function<std::optional<std::int64_t>()> remaining)
        : coordinator_(std::move(coordinator)), remaining_(std::move(remaining)) {}

    std::optional<std::int64_t> remainingFileBytes() const override {
        // Without a function the answer is "not known", which differs from zero bytes left.
        return remaining_ ? remaining_() : std::nullopt;
    }

    media::MediaDownloadState stateFor(const std::string& assetId) const override {
        const auto c = coordinator_();
        return c ? converted(c->stateFor(assetId)) : media::MediaDownloadState{};
    }
    void request(const std::string& assetId, bool force) override {
        if (const auto c = coordinator_()) {
            c->request(assetId, force);
        }
    }
    void retry(const std::string& assetId) override {
        if (const auto c = coordinator_()) {
            spawn(c->retryDownload(assetId), "media retry");
        }
    }
    std::shared_ptr<void> listen(
        const std::string& assetId,
        std::function<void(const media::MediaDownloadState&)> listener) override {
        const auto c = coordinator_();
        // The listener is not remembered, so the caller has to listen again once a coordinator
        // exists.
        if (!c) {
            return nullptr;
        }
        const int id = c->notifierFor(assetId).listen(
            [listener = std::move(listener)](const cloud_sync::MediaDownloadState& s) {
                listener(converted(s));
            });
        // Held weakly so that a handle does not keep the coordinator alive. The handle holds a
        // null pointer with a deleter that runs when its last copy goes, so it tests as null even
        // while it is listening.
        std::weak_ptr<cloud_sync::MediaDownloadCoordinator> weak = c;
        // Dropping the handle stops listening and lets an idle file's notifier go.
        return std::shared_ptr<void>(nullptr, [weak, assetId, id](void*) {
            if (auto owner = weak.lock(); owner && !owner->disposed()) {
                owner->release(assetId, id);
            }
        });
    }

  private:
    std::function<std::shared_ptr<cloud_sync::MediaDownloadCoordinator>()> coordinator_;
    std::function<std::optional<std::int64_t>()> remaining_;
};

}  // namespace

std::shared_ptr<media::MediaDownloadSource> coordinatorDownloadSource(
    std::function<std::shared_ptr<cloud_sync::MediaDownloadCoordinator>()> coordinator,
    std::function<std::optional<std::int64_t>()> remainingFileBytes) {
    return std::make_shared<CoordinatorSource>(std::move(coordinator),
                                               std::move(remainingFileBytes));
}

}  // namespace kestrova::app
