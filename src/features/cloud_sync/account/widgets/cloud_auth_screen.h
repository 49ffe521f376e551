// The sign-in screen: connected (the account, "Sign Out", "Setup Sync"), sign-in, account
// creation, password reset, with the verification boxes and the busy state. It shows the
// model's state and the account's user, and calls the model's operations.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <memory>

#include "core/async/lifetime_guard.h"
#include "features/cloud_sync/account/cloud_auth_model.h"
#include "features/cloud_sync/account/widgets/account_styles.h"

namespace kestrova::cloud_account {

class CloudAuthScreen : public Gtk::Box {
  public:
    // `goBack` leaves the screen (back, or to the settings).
    CloudAuthScreen(std::shared_ptr<CloudAccount> account, CloudAuthHooks hooks,
                    std::string routeUri, std::string passwordResetRedirect,
                    std::function<void()> goBack, std::string termsUrl, std::string privacyUrl);
    ~CloudAuthScreen() override;

    CloudAuthModel& model() { return *model_; }
    // The widgets tests drive.
    Gtk::Entry& emailEntry() { return email_; }
    Gtk::Entry& passwordEntry() { return password_; }
    Gtk::Entry& confirmEntry() { return confirm_; }
    Gtk::Button& primaryButton() { return primary_; }
    Gtk::Button& toggleButton() { return toggle_; }
    Gtk::Button& signOutButton() { return signOut_; }
    Gtk::CheckButton& legalCheck() { return legal_; }
    const Gtk::Label& heading() const { return heading_; }
    const Gtk::Label& syncStatus() const { return syncStatus_; }
    std::string errorText() const;
    std::string successText() const;

  private:
    void refresh();
    void syncTicker();
    void pushFields();

    std::shared_ptr<CloudAccount> account_;
    // Taken from the hooks before the model takes them.
    std::function<cloud_sync::SyncIndicatorState()> indicator_;
    std::function<ProviderSubscription(std::function<void()> changed)> watchIndicator_;
    std::unique_ptr<CloudAuthModel> model_;
    std::string termsUrl_;
    std::string privacyUrl_;
    int accountListener_ = 0;
    ProviderSubscription indicatorWatch_;
    bool updating_ = false;
    sigc::connection ticker_;
    LifetimeGuard lifetime_;

    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 14};
    Gtk::Image icon_;
    Gtk::Label heading_;
    Gtk::Label connectedEmail_;
    // Signed in: the sync state in the account card's words.
    Gtk::Label syncStatus_;
    Gtk::Label connectedId_;
    Gtk::Label intro_;
    NoticeBox resetInfo_;
    NoticeBox resetSent_;
    NoticeBox createInfo_;
    Gtk::Box unconfirmed_{Gtk::ORIENTATION_VERTICAL, 8};
    NoticeBox unconfirmedText_;
    Gtk::Button resendForSession_;
    Gtk::Button clearSession_{"Clear Local Session"};
    Gtk::Box verification_{Gtk::ORIENTATION_VERTICAL, 8};
    NoticeBox verificationText_;
    Gtk::Button resend_;
    Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Entry email_;
    Gtk::Label emailError_;
    Gtk::Entry password_;
    Gtk::Label passwordError_;
    Gtk::Entry confirm_;
    Gtk::Label confirmError_;
    Gtk::Box legalRow_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::CheckButton legal_;
    NoticeBox success_;
    Gtk::Button setupSync_{"Setup Sync"};
    NoticeBox error_;
    Gtk::Spinner spinner_;
    Gtk::Button signOut_{"Sign Out"};
    Gtk::Button primary_;
    Gtk::Button forgot_{"Forgot your password?"};
    Gtk::Button backToSignIn_{"Back to sign in"};
    Gtk::Button toggle_;
};

}  // namespace kestrova::cloud_account
