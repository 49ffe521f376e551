// The reset-password page: checks the link from the reset e-mail, asks for the new account
// password twice, and ends with "Open Kestrova" (or "Go to Sign In" without a usable link).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>

#include "features/cloud_sync/account/reset_password_model.h"
#include "features/cloud_sync/account/widgets/account_styles.h"

namespace kestrova::cloud_account {

struct ResetPasswordHooks {
    std::function<void()> goToSignIn = [] {};
    std::function<void()> openApp = [] {};
    // The back arrow beside the title; empty: no arrow.
    std::function<void()> goBack{};
};

class ResetPasswordScreen : public Gtk::Box {
  public:
    ResetPasswordScreen(std::shared_ptr<CloudAccount> account, ResetPasswordHooks hooks,
                        std::string routeUri);
    ResetPasswordModel& model() { return model_; }
    const Gtk::Label& heading() const { return heading_; }

  private:
    void refresh();

    ResetPasswordHooks hooks_;
    ResetPasswordModel model_;
    Gtk::Label heading_;
    Gtk::Spinner spinner_;
    Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Entry password_;
    Gtk::Label passwordError_;
    Gtk::Entry confirm_;
    Gtk::Label confirmError_;
    Gtk::Button save_{"Set New Password"};
    NoticeBox missing_;
    Gtk::Button signIn_{"Go to Sign In"};
    NoticeBox done_;
    Gtk::Button open_{"Open Kestrova"};
    NoticeBox error_;
};

}  // namespace kestrova::cloud_account
