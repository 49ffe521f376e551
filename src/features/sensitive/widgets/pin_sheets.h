// The PIN prompts: unlock (shows sensitive notes), set-up (choose and confirm, first the current
// PIN when changing), check (guards an action) and forgotten PIN (reset with the encryption
// password). Each keeps a busy flag while a store or vault call runs, ignores results that
// arrive after it closed, and stays open and cancellable when the keychain fails.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/state/provider_container.h"
#include "core/time/date_time.h"
#include "features/sensitive/services/sensitive_pin_store.h"
#include "features/sensitive/widgets/pin_field.h"
#include "features/sensitive/widgets/sensitive_modal.h"

namespace kestrova::sensitive {

enum class UnlockOutcome { shown, forgot };

// The text a prompt shows when the keychain or the key derivation failed.
inline constexpr const char* kPinStoreFailure = "Couldn't reach this device's keychain. Try again.";

// A PIN prompt's frame: header, PIN field, message line, lock-out countdown and busy flag.
class PinPromptBase : public Gtk::Box {
  public:
    PinPromptBase(ProviderContainer& container, SensitiveModalClose close,
                  const std::string& iconName, SensitiveModalTone tone);
    ~PinPromptBase() override;

    PinField& field() { return field_; }
    SensitiveModalHeader& header() { return header_; }
    SensitiveMessageLine& messageLine() { return message_; }
    bool locked() const;
    bool busy() const { return busy_; }

  protected:
    virtual void completed(const std::string& pin) = 0;
    void startCountdown(DateTime end);
    void setMessage(std::optional<std::string> text);
    void setBusy(bool busy);
    void refresh();
    std::shared_ptr<SensitivePinStore> store();

    ProviderContainer& container_;
    SensitiveModalClose close_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};

  private:
    SensitiveModalHeader header_;
    PinField field_;
    SensitiveMessageLine message_;
    std::optional<std::string> ownMessage_;
    std::optional<DateTime> lockedUntil_;
    sigc::connection tick_;
    bool busy_ = false;
};

class UnlockSheet : public PinPromptBase {
  public:
    UnlockSheet(ProviderContainer& container, SensitiveModalClose close);

  protected:
    void completed(const std::string& pin) override;

  private:
    Gtk::Button forgot_{"Forgot PIN?"};
    Gtk::Button cancel_{"Cancel"};
};

enum class PinSetupStep { current, choose, confirm };

class PinSetupSheet : public PinPromptBase {
  public:
    PinSetupSheet(ProviderContainer& container, SensitiveModalClose close, bool changing,
                  bool afterReset);
    PinSetupStep step() const { return step_; }

  protected:
    void completed(const std::string& pin) override;

  private:
    void showStep();

    bool changing_;
    bool afterReset_;
    PinSetupStep step_;
    std::optional<std::string> current_;
    std::optional<std::string> chosen_;
    Gtk::Button cancel_{"Cancel"};
};

using PinCheckRun = std::function<Task<PinCheck>(std::shared_ptr<SensitivePinStore>, std::string)>;

class PinCheckSheet : public PinPromptBase {
  public:
    PinCheckSheet(ProviderContainer& container, SensitiveModalClose close, const std::string& title,
                  const std::string& message, PinCheckRun check);

  protected:
    void completed(const std::string& pin) override;

  private:
    PinCheckRun check_;
    Gtk::Button cancel_{"Cancel"};
};

class ForgotPinSheet : public Gtk::Box {
  public:
    ForgotPinSheet(ProviderContainer& container, SensitiveModalClose close);
    Gtk::Entry& password() { return password_; }
    bool showsNoPasswordView() const { return noPassword_; }
    std::string errorText() const { return error_.get_text(); }

  private:
    void submit();
    void showNoPasswordView();

    ProviderContainer& container_;
    SensitiveModalClose close_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    SensitiveModalHeader header_;
    Gtk::Entry password_;
    Gtk::Label error_;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button cancel_{"Cancel"};
    Gtk::Button reset_{"Reset PIN"};
    Gtk::Button ok_{"OK"};
    bool busy_ = false;
    bool noPassword_ = false;
};

}  // namespace kestrova::sensitive
