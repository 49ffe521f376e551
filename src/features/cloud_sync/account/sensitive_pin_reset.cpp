/*
 * Removes the two PIN entries one after the other, holding back the first exception until the loop
 * has ended.
 */
#include "features/cloud_sync/account/sensitive_pin_reset.h"

#include <exception>
#include <string>

namespace kestrova::cloud_account {

Task<void> clearSensitivePin(std::shared_ptr<services::SecretStore> secrets) {
    std::exception_ptr failure;
    for (const char* key : {kSensitivePinKey, kSensitivePinThrottleKey}) {
        try {
            auto removing = secrets->remove(key);
            co_await std::move(removing);
        } catch (...) {
            // With both removals failing, the PIN key's error is the one kept.
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace kestrova::cloud_account
