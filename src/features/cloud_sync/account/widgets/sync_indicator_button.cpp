#include "features/cloud_sync/account/widgets/sync_indicator_button.h"

namespace kestrova::cloud_account {

SyncIndicatorButton::SyncIndicatorButton(std::shared_ptr<CloudAccount> account,
                                         ProviderContainer& container,
                                         std::function<void(const std::string& route)> openRoute,
                                         std::function<void(std::function<void()>)> invite)
    : account_(std::move(account)), container_(container) {
    set_relief(Gtk::RELIEF_NONE);
    set_name("cloud-sync-indicator");
    add(icon_);
    signal_clicked().connect([this, openRoute = std::move(openRoute), invite = std::move(invite)] {
        if (!openRoute) {
            return;
        }
        if (look_.state == CloudIconState::signedOut && invite) {
            // The sign-in page opens only after the invitation closed, while this icon lives.
            std::weak_ptr<char> alive = alive_;
            invite([alive, openRoute] {
                if (!alive.expired()) {
                    openRoute("cloud-auth");
                }
            });
            return;
        }
        openRoute(look_.route);
    });
    listener_ = account_->listen([this](const CloudAccountState&) { refresh(); });
    indicator_ = container_.listen(cloud_sync::syncIndicatorProvider,
                                   [this](const cloud_sync::SyncIndicatorState&) { refresh(); });
    activity_ = container_.listen(cloud_sync::syncActivityProvider,
                                  [this](const cloud_sync::SyncActivityState&) { refresh(); });
    show_all();
    refresh();
}

SyncIndicatorButton::~SyncIndicatorButton() {
    account_->unlisten(listener_);
    indicator_.close();
    activity_.close();
}

void SyncIndicatorButton::refresh() {
    const auto indicator = container_.read(cloud_sync::syncIndicatorProvider);
    const auto activity = container_.read(cloud_sync::syncActivityProvider);
    look_ = cloudIconLook(account_->state(), indicator, !activity.activeSources.empty());
    icon_.set_from_icon_name(look_.iconName, Gtk::ICON_SIZE_BUTTON);
    set_tooltip_text(look_.tooltip);
}

}  // namespace kestrova::cloud_account
