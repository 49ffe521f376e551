// The one dialog that asks for the encryption password: set mode asks twice and applies the
// strength rule; enter mode asks once for the password of the first device. It only collects
// the text; saving and checking it is the caller's work.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::cloud_account {

class EncryptionPasswordDialog : public Gtk::Dialog {
  public:
    EncryptionPasswordDialog(Gtk::Window* parent, bool isNewPassword, const std::string& message);

    // Checks the entries; closes with the password when they pass.
    void submit();
    Gtk::Entry& passwordEntry() { return password_; }
    Gtk::Entry& confirmEntry() { return confirm_; }
    std::optional<std::string> errorText() const;
    const std::optional<std::string>& result() const { return result_; }
    // Asked again after a try that failed for another reason than the password: what was typed
    // stays in the fields and the error says what went wrong.
    void keepTyped(const std::string& password, const std::string& error);

  private:
    void addRevealButton(Gtk::Entry& entry);

    bool isNewPassword_;
    Gtk::Entry password_;
    Gtk::Entry confirm_;
    Gtk::Label error_;
    std::optional<std::string> result_;
};

// What an earlier try left: the password typed and why it could not be used.
struct TypedPassword {
    std::string password;
    std::string error;
};

// Modal over `parent`; `done` gets the password as typed, or none for "Cancel".
void showEncryptionPasswordDialog(Gtk::Window* parent, bool isNewPassword, std::string message,
                                  std::function<void(std::optional<std::string>)> done,
                                  std::optional<TypedPassword> typed = std::nullopt);
Task<std::optional<std::string>> askEncryptionPassword(
    Gtk::Window* parent, bool isNewPassword, std::string message,
    std::optional<TypedPassword> typed = std::nullopt);

}  // namespace kestrova::cloud_account
