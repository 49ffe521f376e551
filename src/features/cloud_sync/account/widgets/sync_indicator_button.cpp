/*
 * Shows the sync state as an icon with a tooltip and, during a batch, a counter. Account,
 * indicator and activity changes all run refresh(), which recomputes look_ from the current state
 * rather than from the listener's argument. A click uses the stored look_, so the icon and the
 * page it opens come from the same refresh.
 */
#include "features/cloud_sync/account/widgets/sync_indicator_button.h"

#include "features/cloud_sync/account/sync_progress_texts.h"

namespace kestrova::cloud_account {

SyncIndicatorButton::SyncIndicatorButton(std::shared_ptr<CloudAccount> account,
                                         ProviderContainer& container,
                                         std::function<void(const std::string& route)> openRoute,
                                         std::function<void(std::function<void()>)> invite)
    : account_(std::move(account)), container_(container) {
    set_relief(Gtk::RELIEF_NONE);
    set_name("cloud-sync-indicator");
    content_.pack_start(icon_, Gtk::PACK_SHRINK);
    content_.pack_start(counter_, Gtk::PACK_SHRINK);
    // Keeps show_all() from revealing an empty counter; refresh() decides when it shows.
    counter_.set_no_show_all(true);
    add(content_);
    signal_clicked().connect([this, openRoute = std::move(openRoute), invite = std::move(invite)] {
        if (!openRoute) {
            return;
        }
        if (look_.state == CloudIconState::signedOut && invite) {
            // The sign-in page opens only after the invitation closed, while this icon lives.
            std::weak_ptr<char> alive = alive_;
            // The weak reference expires with the button, so a sign-in answer that comes after its
            // destruction does nothing.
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

// account_ is shared and can outlive the button, while its listener holds a bare this.
SyncIndicatorButton::~SyncIndicatorButton() {
    account_->unlisten(listener_);
    indicator_.close();
    activity_.close();
}

void SyncIndicatorButton::refresh() {
    const auto indicator = container_.read(cloud_sync::syncIndicatorProvider);
    const auto activity = container_.read(cloud_sync::syncActivityProvider);
    // look_ is updated even if nothing visible changes, since the click handler reads its state
    // and route.
    look_ = cloudIconLook(account_->state(), indicator, !activity.activeSources.empty());
    // A download refreshes the button every 25 notes: the icon, the tooltip and the counter are
    // set only when they change (each set again makes GTK size or query the button afresh).
    if (look_.iconName != shownIconName_) {
        icon_.set_from_icon_name(look_.iconName, Gtk::ICON_SIZE_BUTTON);
        shownIconName_ = look_.iconName;
    }
    std::string tooltip = look_.tooltip;
    if (const auto counter = batchCounterTexts(indicator)) {
        const std::string markup = "<b>" + Glib::Markup::escape_text(counter->text) + "</b>";
        if (markup != shownCounterMarkup_) {
            counter_.set_markup(markup);
            shownCounterMarkup_ = markup;
        }
        counter_.show();
        // While there is a counter, its accessible label replaces the look's tooltip; the
        // comparison below then sees the final text.
        tooltip = counter->accessibleLabel;
    } else {
        counter_.hide();
    }
    if (tooltip != get_tooltip_text().raw()) {
        set_tooltip_text(tooltip);
    }
}

}  // namespace kestrova::cloud_account
