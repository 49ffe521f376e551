// EncryptionPasswordService: keeps the encryption password, the account's salt and the derived
// key in the secret store, holds the key in memory and hands it to every caller that needs it,
// deriving it with Argon2id at most once for a given password and salt. The memory cache answers
// for 6 hours, the stored record ("encryption_derived_key") for 30 days, and concurrent requests
// share one derivation. A generation counter keeps a derivation that finishes after the password
// or salt changed from caching or storing a key that belongs to the old one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/time/date_time.h"
#include "services/encryption/key_derivation_service.h"
#include "services/secure_storage/secret_store.h"

namespace kestrova::services {

inline constexpr const char* kEncryptionPasswordKey = "encryption_password";
inline constexpr const char* kEncryptionSaltKey = "encryption_salt";
inline constexpr const char* kEncryptionDerivedKeyKey = "encryption_derived_key";
// The fingerprint of the last key that opened a synced row of the account.
inline constexpr const char* kEncryptionConfirmedKeyKey = "encryption_confirmed_key";
// The last salt the cloud and this device agreed on; kept when the password is cleared, so a
// salt the cloud later holds instead tells that another device changed the password (a salt
// made here for a password typed again never counts).
inline constexpr const char* kEncryptionAgreedSaltKey = "encryption_salt_agreed";
// Set when the cloud's salt was found replaced by another device, until a sync pass has dealt
// with it: whichever caller adopts the new salt first, the pass still learns of it.
inline constexpr const char* kEncryptionSaltReplacedKey = "encryption_salt_replaced";

struct EncryptionPasswordOptions {
    // The current time (tests move it); local time, like the stored "derivedAt".
    std::function<DateTime()> clock = [] { return DateTime::now(); };
    Argon2Params params{};
    // Called around each derivation (the sync activity source "keyDerivation" is running).
    std::function<void()> onDerivationBegin;
    std::function<void()> onDerivationEnd;
};

class EncryptionPasswordService {
  public:
    EncryptionPasswordService(std::shared_ptr<SecretStore> store,
                              std::shared_ptr<KeyDerivationService> derivation,
                              EncryptionPasswordOptions options = {});

    Task<std::optional<std::string>> getPassword();
    Task<bool> hasPassword();
    // Throws std::invalid_argument "Password cannot be empty".
    Task<void> savePassword(std::string password);
    Task<void> clearPassword();
    Task<void> clearCachedKey();

    // The 32-byte key for `password`, or for the stored password without one. Throws
    // EncryptionPasswordException when there is neither, KeyDerivationException when Argon2id
    // fails. A cached key serves only the password it was derived from.
    Task<Bytes> getOrDeriveKey(std::optional<std::string> password = std::nullopt);

    // The device's salt as base64, created (and stored) on first use.
    Task<std::string> localSaltBase64();
    // Makes the backend's salt the device's; a different salt drops the cached and stored key.
    // True while a replacement of the salt last agreed with the cloud (the cloud copy sealed
    // again under a new password elsewhere) has not been settled: found by this call or by any
    // earlier one, so a watcher or a check adopting the salt first does not swallow the news.
    // Throws SyncFormatException for text that is not base64.
    Task<bool> adoptSalt(std::string saltBase64);
    // The replacement is no longer news: a sync pass has told the user of it, or found that the
    // key opens the cloud, or this device sealed the cloud again itself.
    Task<void> settleSaltReplacement();

    // base64(SHA-256(saltBase64 + ":" + password)): binds a stored key to what made it.
    static std::string fingerprint(const std::string& saltBase64, const std::string& password);

    // A key that has opened rows of the account is known good: rows it cannot open later were
    // sealed with some other key, not a sign that the user's password is wrong. The record is
    // a hash of the key, which tells no more about the password than any synced row does, so
    // it outlives a cleared password (the same password typed again is still known good).
    static std::string keyFingerprint(const Bytes& key);
    Task<void> rememberKeyOpenedRows(Bytes key);
    Task<bool> keyHasOpenedRows(Bytes key);

  private:
    struct InFlight {
        std::string password;
        std::string saltText;
        std::shared_ptr<Completer<Bytes>> result;
    };

    void invalidate();
    // The stored salt text, created once when missing; concurrent callers share the creation.
    Task<std::string> readOrCreateSaltText();
    Task<void> deleteDerivedKeyQuietly();
    Task<std::optional<Bytes>> readStoredKey(std::string saltText, std::string password);
    // Records the cloud's salt as agreed; true while a replacement of an agreed one is unsettled.
    Task<bool> noteAgreedSalt(std::string saltBase64);
    Task<bool> saltReplacementPending();
    Task<void> runDerivation(std::string password, Bytes salt, std::string saltText,
                             std::uint64_t generation, std::shared_ptr<Completer<Bytes>> result);

    std::shared_ptr<SecretStore> store_;
    std::shared_ptr<KeyDerivationService> derivation_;
    EncryptionPasswordOptions options_;
    std::optional<Bytes> cachedKey_;
    std::optional<Bytes> cachedSalt_;
    std::optional<DateTime> cachedAt_;
    std::optional<std::string> cachedFingerprint_;
    std::optional<std::string> confirmedKey_;
    std::optional<std::string> agreedSalt_;  // empty text: none agreed yet
    std::optional<bool> saltReplaced_;       // unknown until first read from the store
    std::optional<InFlight> inFlight_;
    std::shared_ptr<Completer<std::string>> saltCreation_;
    std::uint64_t generation_ = 0;
};

}  // namespace kestrova::services
