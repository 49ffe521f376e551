/*
 * Decides whether a device has to create a master password, enter the existing one or wait for a
 * connection, and checks the form that follows from that choice.
 */
#include "features/sensitive/logic/master_password.h"

#include "features/cloud_sync/account/encryption_password_rule.h"

namespace kestrova::sensitive {

Task<MasterPasswordMode> findMasterPasswordMode(MasterPasswordPorts ports) {
    // An unset port counts as signed out; calling an empty std::function would throw.
    if (!ports.isSignedIn || !ports.isSignedIn()) {
        co_return MasterPasswordMode::create;
    }
    if (!ports.cloudHoldsRows) {
        co_return MasterPasswordMode::offline;
    }
    std::optional<bool> rows;
    try {
        auto asking = ports.cloudHoldsRows();
        rows = co_await std::move(asking);
    } catch (const std::exception&) {
        // A thrown error and an empty answer both end as offline, so a failed request is never
        // taken for "no rows", which would lead to create.
        rows.reset();
    }
    if (!rows) {
        co_return MasterPasswordMode::offline;
    }
    co_return *rows ? MasterPasswordMode::existing : MasterPasswordMode::create;
}

std::optional<std::string> masterPasswordFormError(MasterPasswordMode mode,
                                                   const std::string& password,
                                                   const std::string& confirmation) {
    const bool creating = mode == MasterPasswordMode::create;
    if (auto refusal = cloud_account::validateEncryptionPassword(password, creating)) {
        return refusal;
    }
    if (creating && confirmation != password) {
        return "The two passwords are not the same.";
    }
    return std::nullopt;
}

}  // namespace kestrova::sensitive
