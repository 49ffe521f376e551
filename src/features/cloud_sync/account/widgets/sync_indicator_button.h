// The cloud icon: signed out, syncing, an issue, a session to renew, paused, off or synced; a
// click opens the sign-in screen or the account's data page.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

#include "core/state/provider_container.h"
#include "features/cloud_sync/account/sync_indicator_rules.h"

namespace kestrova::cloud_account {

class SyncIndicatorButton : public Gtk::Button {
  public:
    // `invite` (may be empty) shows the invitation while nobody is signed in and runs the
    // sign-in it is given on "Sign in"; empty: the sign-in page opens at once.
    SyncIndicatorButton(std::shared_ptr<CloudAccount> account, ProviderContainer& container,
                        std::function<void(const std::string& route)> openRoute,
                        std::function<void(std::function<void()> signIn)> invite = {});
    ~SyncIndicatorButton() override;

    const CloudIconLook& look() const { return look_; }
    // The counter of a large download or import beside the icon ("" while none runs).
    std::string counterText() const { return counter_.get_visible() ? counter_.get_text() : ""; }

  private:
    void refresh();

    std::shared_ptr<CloudAccount> account_;
    ProviderContainer& container_;
    int listener_ = 0;
    ProviderSubscription indicator_;
    ProviderSubscription activity_;
    Gtk::Box content_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Image icon_;
    Gtk::Label counter_;
    CloudIconLook look_;
    std::string shownIconName_, shownCounterMarkup_;  // what icon_ and counter_ show
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace kestrova::cloud_account
