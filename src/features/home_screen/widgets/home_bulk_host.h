// The bulk and row actions' view of the home screen: its toasts (with their Undo) and its
// selection while it lives. Shared by the row actions, the group actions and the pin line.
#pragma once

#include <functional>
#include <memory>

#include "core/async/task.h"
#include "features/home_screen/widgets/home_host.h"
#include "notes/services/thought_bulk_actions.h"

namespace kestrova::home {

// Made with make_shared: a toast's Undo holds the host, so it outlives the action that showed it.
class HomeBulkHost final : public notes::BulkActionHost,
                           public std::enable_shared_from_this<HomeBulkHost> {
  public:
    // `pendingExit`: a note about to be archived (true) or whose archive failed or was undone
    // (false), so its row plays the archive exit, or comes back at once.
    HomeBulkHost(std::function<void(HomeSnackbar)> toast, std::weak_ptr<bool> alive,
                 std::function<void(const std::vector<std::int64_t>&)> unselect = {},
                 std::function<void(std::int64_t, bool)> pendingExit = {})
        : toast_(std::move(toast)),
          alive_(std::move(alive)),
          unselect_(std::move(unselect)),
          pendingExit_(std::move(pendingExit)) {}
    bool canShowToasts() override { return !alive_.expired(); }
    void showToast(notes::BulkToast toast) override {
        if (alive_.expired()) {
            return;
        }
        HomeSnackbar message = home::toast(toast.message, toast.isError);
        message.duration = toast.duration;
        message.icon = toast.icon;
        if (toast.actionLabel && toast.onAction) {
            message.actionLabel = *toast.actionLabel;
            message.onAction = [self = shared_from_this(), undo = toast.onAction] {
                spawn(runUndo(self, undo), "bulk undo");
            };
        }
        toast_(std::move(message));
    }
    // Without an asker every question counts as yes (pinning and archiving ask nothing).
    void setAsker(std::function<bool(const std::string&, const std::string&)> asker) {
        asker_ = std::move(asker);
    }
    Task<std::optional<bool>> confirm(std::string title, std::string text) override {
        if (!asker_) {
            co_return std::optional<bool>(true);
        }
        co_return std::optional<bool>(asker_(title, text));
    }
    void removeFromSelection(const std::vector<std::int64_t>& ids) override {
        if (unselect_ && !alive_.expired()) {
            unselect_(ids);
        }
    }
    void markPendingArchiveExit(std::int64_t id, bool pending) override {
        if (pendingExit_ && !alive_.expired()) {
            pendingExit_(id, pending);
        }
    }

  private:
    // The toast goes as soon as its button is pressed, and with it the action it held: the
    // running Undo keeps the host it reports to, and the action whose captures it reads after
    // each wait, until it is done.
    static Task<void> runUndo(std::shared_ptr<HomeBulkHost> host,
                              std::function<Task<void>()> undo) {
        auto undoing = undo();
        co_await std::move(undoing);
        (void)host;
    }

    std::function<void(HomeSnackbar)> toast_;
    std::weak_ptr<bool> alive_;
    std::function<void(const std::vector<std::int64_t>&)> unselect_;
    std::function<void(std::int64_t, bool)> pendingExit_;
    std::function<bool(const std::string&, const std::string&)> asker_;
};

}  // namespace kestrova::home
