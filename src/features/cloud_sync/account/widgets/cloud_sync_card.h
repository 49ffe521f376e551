// CloudSyncCard: cloud sync at a glance: the status pill, the switch, the attachment download
// policy, the terms notices, the signed-in address and the way to the sign-in screen. The
// settings screens host it; so does the data management page.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/switch.h>

#include <functional>
#include <memory>

#include "core/prefs/preferences_store.h"
#include "core/state/provider_container.h"
#include "features/cloud_sync/account/cloud_account.h"
#include "features/cloud_sync/account/widgets/account_styles.h"
#include "features/cloud_sync/account/widgets/legal_acceptance_dialog.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::cloud_account {

inline constexpr const char* kMediaDownloadPolicyKey = "media_download_policy_v1";

// The stored policy; anything but an exact name is Wi-Fi only.
cloud_sync::MediaDownloadPolicy readMediaDownloadPolicy(const PreferencesStore* preferences);
std::string mediaDownloadPolicyDescription(cloud_sync::MediaDownloadPolicy policy);

struct CloudSyncCardHooks {
    std::function<void()> openSignIn = [] {};
    LegalLinkOpeners openers;
    std::function<PreferencesStore*()> preferences = [] { return nullptr; };
    // After the user chose another download policy (a sweep may now be allowed).
    std::function<void()> policyChanged = [] {};
    // The sync state the status line tells (a failed try, a put-off first download); unset:
    // the account's alone. Read when the card is shown and when the account changes.
    std::function<cloud_sync::SyncIndicatorState()> indicator;
    // Calls `changed` whenever that state changes, for as long as the subscription is kept.
    std::function<ProviderSubscription(std::function<void()> changed)> watchIndicator;
    // The card's "Sync now", shown while sync waits for the user or the last try failed.
    std::function<void()> syncNow;
};

class CloudSyncCard : public Gtk::Box {
  public:
    CloudSyncCard(std::shared_ptr<CloudAccount> account, CloudSyncCardHooks hooks);
    ~CloudSyncCard() override;

    const Gtk::Label& pill() const { return pill_; }
    const Gtk::Label& status() const { return status_; }
    Gtk::Switch& syncSwitch() { return switch_; }
    Gtk::Button& accountButton() { return accountButton_; }
    Gtk::Button& syncNowButton() { return syncNow_; }
    bool termsNoticeShown() const { return termsNotice_.get_visible(); }
    // The signed-in account box: its avatar and the address it shows.
    bool badgeShown() const { return badge_.get_visible(); }
    const Gtk::Image& badgeAvatar() const { return badgeAvatar_; }
    const Gtk::Label& badgeEmail() const { return badgeEmail_; }

  private:
    void refresh();
    void onSwitch();
    void reviewTerms();

    std::shared_ptr<CloudAccount> account_;
    CloudSyncCardHooks hooks_;
    int listener_ = 0;
    bool updating_ = false;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);

    Gtk::Label pill_;
    Gtk::Switch switch_;
    Gtk::Box policy_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::RadioButton wifiOnly_{"Wi-Fi only"};
    Gtk::RadioButton always_{"Always"};
    Gtk::RadioButton onDemand_{"When opened"};
    Gtk::Label policyDescription_;
    Gtk::Label status_;
    Gtk::Button syncNow_{"Sync now"};
    ProviderSubscription indicatorWatch_;
    Gtk::Box termsNotice_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box verifyNotice_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box badge_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Image badgeAvatar_;
    Gtk::Label badgeEmail_;
    Gtk::Button accountButton_;
};

}  // namespace kestrova::cloud_account
