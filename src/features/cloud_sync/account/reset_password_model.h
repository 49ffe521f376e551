// The reset-password screen's state: the link from the reset e-mail is checked, then the user
// sets a new account password. A new password is accepted only after the link's recovery token
// was verified: a session that merely exists on this device is not enough.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "features/cloud_sync/account/cloud_account.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::cloud_account {

std::map<std::string, std::string> recoveryLinkParameters(const std::string& uri);
std::string resetErrorMessage(const std::string& failureMessage, const std::string& code);

class ResetPasswordModel {
  public:
    ResetPasswordModel(std::shared_ptr<CloudAccount> account, std::string routeUri);

    cloud_sync::RecoveryPhase phase() const { return phase_; }
    bool isSaving() const { return saving_; }
    const std::optional<std::string>& errorMessage() const { return error_; }
    const std::optional<std::string>& passwordError() const { return passwordError_; }
    const std::optional<std::string>& confirmError() const { return confirmError_; }
    void setOnChanged(std::function<void()> listener) { onChanged_ = std::move(listener); }

    Task<void> checkRecoveryLink();
    Task<void> savePassword(std::string password, std::string confirmation);

  private:
    void changed();
    void markMissing(std::optional<std::string> message);

    std::shared_ptr<CloudAccount> account_;
    std::string routeUri_;
    cloud_sync::RecoveryPhase phase_ = cloud_sync::RecoveryPhase::checking;
    bool saving_ = false;
    bool verified_ = false;
    std::optional<std::string> error_;
    std::optional<std::string> passwordError_;
    std::optional<std::string> confirmError_;
    std::function<void()> onChanged_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace kestrova::cloud_account
