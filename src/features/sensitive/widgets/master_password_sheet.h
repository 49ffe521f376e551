// The master-password prompt before a first PIN: it finds out whether the account already keeps
// encrypted notes (checking), then asks to create a password, to enter the existing one (which
// must open the account's rows before it is kept), or, when the backend could not be asked, to
// connect first.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <memory>
#include <vector>

#include "features/sensitive/logic/master_password.h"
#include "features/sensitive/widgets/sensitive_modal.h"

namespace kestrova::sensitive {

class MasterPasswordSheet : public Gtk::Box {
  public:
    MasterPasswordSheet(MasterPasswordPorts ports, SensitiveModalClose close);

    MasterPasswordMode mode() const { return mode_; }
    Gtk::Entry& password() { return password_; }
    Gtk::Entry& confirmation() { return confirm_; }
    std::string errorText() const { return error_.get_visible() ? error_.get_text() : ""; }
    bool busy() const { return busy_; }
    // The rule lines' met flags, in order.
    std::vector<bool> rulesMet() const;
    void submit();

  private:
    struct RuleLine {
        Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL, 8};
        Gtk::Image mark;
        Gtk::Label text;
        bool met = false;
    };

    void setMode(MasterPasswordMode mode);
    void onInput();
    void setError(const std::string& text);
    // Stores the password, then closes with it; a refusal stays on the sheet in words.
    void store(const std::string& password);
    void addPoint(const std::string& icon, const std::string& text, bool emphasised);

    MasterPasswordPorts ports_;
    SensitiveModalClose close_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    MasterPasswordMode mode_ = MasterPasswordMode::checking;
    SensitiveModalHeader header_;
    Gtk::Spinner spinner_;
    Gtk::Box points_{Gtk::ORIENTATION_VERTICAL, 8};
    std::vector<std::unique_ptr<Gtk::Box>> pointRows_;
    Gtk::Label passwordLabel_;
    Gtk::Entry password_;
    Gtk::Label confirmLabel_;
    Gtk::Entry confirm_;
    Gtk::Label error_;
    Gtk::Box rules_{Gtk::ORIENTATION_VERTICAL, 4};
    RuleLine lengthRule_, kindsRule_, matchRule_;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button cancel_{"Cancel"};
    Gtk::Button continue_{"Continue"};
    Gtk::Button ok_{"OK"};
    std::string lastPassword_;
    std::string lastConfirm_;
    bool revealed_ = false;
    bool busy_ = false;
};

}  // namespace kestrova::sensitive
