/*
 * Answers with a key or with a sentence for the user, testing the switch, then the sign-in, then
 * the password. The first refusal ends the check, so no key is derived unless the first two pass.
 */
#include "features/cloud_sync/account/media_download_access.h"

#include "features/cloud_sync/account/cloud_account.h"
#include "services/encryption/encryption_password_service.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_account {

Task<MediaDownloadAccess> mediaDownloadAccess(const CloudAccount& account,
                                              services::EncryptionPasswordService& passwords) {
    const CloudAccountState& state = account.state();
    if (state.cloudSyncEnabled != true) {
        co_return MediaDownloadAccess{
            std::nullopt, "Cloud sync is off on this device, so files cannot be fetched."};
    }
    if (!isConfirmedUser(state.sessionUser)) {
        co_return MediaDownloadAccess{std::nullopt, "Sign in to cloud sync to download this file."};
    }
    try {
        auto deriving = passwords.getOrDeriveKey();
        services::Bytes key = co_await std::move(deriving);
        // A key comes with an empty message and a refusal with no key, so the key's presence tells
        // the two apart.
        co_return MediaDownloadAccess{std::move(key), std::string()};
    } catch (const cloud_sync::EncryptionPasswordException&) {
        co_return MediaDownloadAccess{std::nullopt,
                                      "Enter your encryption password to open synced files."};
    }
}

}  // namespace kestrova::cloud_account
