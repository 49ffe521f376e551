/*
 * Answers requests for the encryption key from the nearest source: the copy in memory, then the
 * record in the secret store, then a new derivation whose result refills both. The salt is read,
 * or created, before the last two, because the stored record is bound to salt and password by a
 * fingerprint. Changing the password or adopting another salt goes through invalidate(), which
 * empties the memory side and makes a running derivation's result unfit for caching. The methods
 * are coroutines that can interleave at each co_await, so shared members are checked again, or
 * compared with a value taken earlier, after a wait.
 */
#include "services/encryption/encryption_password_service.h"

#include <chrono>
#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/json/json_reader.h"
#include "core/text/base64.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::services {
namespace {

// The two lifetimes count from different moments. Loading the stored record restarts the six
// hours, while the 30 days run from its "derivedAt": a record aged 29 days and 23 hours when
// loaded can answer from memory until it is 30 days and 5 hours old.
constexpr auto kMemoryCacheLifetime = std::chrono::hours(6);
constexpr auto kStoredKeyLifetime = std::chrono::hours(24 * 30);
// Applies to salts made here. An adopted salt may have another length, though deriveKey refuses
// fewer than 16 bytes.
constexpr std::size_t kSaltLength = 32;

Bytes decodeSalt(const std::string& text) {
    std::optional<text::Bytes> bytes = text::base64Decode(text);
    if (!bytes) {
        throw cloud_sync::SyncFormatException("Invalid base64 salt");
    }
    return std::move(*bytes);
}

}  // namespace

EncryptionPasswordService::EncryptionPasswordService(
    std::shared_ptr<SecretStore> store, std::shared_ptr<KeyDerivationService> derivation,
    EncryptionPasswordOptions options)
    : store_(std::move(store)), derivation_(std::move(derivation)), options_(std::move(options)) {}

std::string EncryptionPasswordService::fingerprint(const std::string& saltBase64,
                                                   const std::string& password) {
    // The salt goes in as its base64 text, not as bytes. Base64 contains no colon, so the first
    // one marks where the password begins and two different pairs cannot join into the same input.
    const std::string input = saltBase64 + ":" + password;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
    return text::base64Encode(sha256({bytes, input.size()}));
}

std::string EncryptionPasswordService::keyFingerprint(const Bytes& key) {
    return text::base64Encode(sha256(key));
}

Task<void> EncryptionPasswordService::rememberKeyOpenedRows(Bytes key) {
    std::string print = keyFingerprint(key);
    if (confirmedKey_ == print) {
        co_return;
    }
    // Stored before it is remembered in memory: if the write throws, confirmedKey_ is unchanged
    // and the next call tries again.
    auto write = writeWithDuplicateRetry(*store_, kEncryptionConfirmedKeyKey, print);
    co_await std::move(write);
    confirmedKey_ = std::move(print);
}

Task<bool> EncryptionPasswordService::keyHasOpenedRows(Bytes key) {
    const std::string print = keyFingerprint(key);
    if (!confirmedKey_) {
        auto read = store_->read(kEncryptionConfirmedKeyKey);
        confirmedKey_ = co_await std::move(read);
    }
    // Without a record confirmedKey_ stays empty, which equals no fingerprint, so the answer is
    // false and the store is asked again next time.
    co_return confirmedKey_ == print;
}

Task<std::optional<std::string>> EncryptionPasswordService::getPassword() {
    auto read = store_->read(kEncryptionPasswordKey);
    co_return co_await std::move(read);
}

Task<bool> EncryptionPasswordService::hasPassword() {
    auto read = getPassword();
    const std::optional<std::string> password = co_await std::move(read);
    co_return password.has_value();
}

// Clears memory only; the stored record is the caller's to delete. Dropping inFlight_ makes the
// next request start its own derivation, while callers already waiting hold the old completer and
// still get its result. The confirmed key and the agreed salt are left alone.
void EncryptionPasswordService::invalidate() {
    ++generation_;
    cachedKey_.reset();
    cachedSalt_.reset();
    cachedAt_.reset();
    cachedFingerprint_.reset();
    inFlight_.reset();
}

Task<void> EncryptionPasswordService::deleteDerivedKeyQuietly() {
    try {
        auto removal = store_->remove(kEncryptionDerivedKeyKey);
        co_await std::move(removal);
    } catch (const std::exception&) {
        // A stale record is checked against its fingerprint and age on every read anyway.
    }
}

Task<void> EncryptionPasswordService::savePassword(std::string password) {
    if (password.empty()) {
        throw std::invalid_argument("Password cannot be empty");
    }
    invalidate();
    auto removal = deleteDerivedKeyQuietly();
    co_await std::move(removal);
    auto write = writeWithDuplicateRetry(*store_, kEncryptionPasswordKey, password);
    co_await std::move(write);
    // A salt already in the store is kept, so a changed password is derived with the same salt;
    // one is created only when none exists.
    auto salt = readOrCreateSaltText();
    co_await std::move(salt);
}

Task<void> EncryptionPasswordService::clearPassword() {
    auto removePassword = store_->remove(kEncryptionPasswordKey);
    co_await std::move(removePassword);
    auto removeSalt = store_->remove(kEncryptionSaltKey);
    co_await std::move(removeSalt);
    auto removeKey = deleteDerivedKeyQuietly();
    co_await std::move(removeKey);
    // Deletes the derived key a second time, which also catches a record that a derivation wrote
    // during the waits above.
    auto clear = clearCachedKey();
    co_await std::move(clear);
}

Task<void> EncryptionPasswordService::clearCachedKey() {
    invalidate();
    auto removal = deleteDerivedKeyQuietly();
    co_await std::move(removal);
}

Task<std::optional<Bytes>> EncryptionPasswordService::readStoredKey(std::string saltText,
                                                                    std::string password) {
    // C++ does not allow co_await inside a catch handler, so failures only leave this flag false
    // and the removal happens after the try block. A record that is malformed, of the wrong key
    // size, made from another salt or password, or too old is deleted, and the caller derives
    // again.
    bool valid = false;
    Bytes key;
    try {
        auto read = store_->read(kEncryptionDerivedKeyKey);
        const std::optional<std::string> stored = co_await std::move(read);
        if (!stored) {
            co_return std::nullopt;
        }
        const nlohmann::json record = readJsonOrDiscarded<nlohmann::json>(*stored);
        if (record.is_object() && record.value("derivedAt", nlohmann::json()).is_string() &&
            record.value("fingerprint", nlohmann::json()).is_string() &&
            record.value("key", nlohmann::json()).is_string()) {
            const auto derivedAt = parseIso8601(record["derivedAt"].get<std::string>());
            const auto decoded = text::base64Decode(record["key"].get<std::string>());
            if (derivedAt && decoded && decoded->size() == kAesKeyLength &&
                record["fingerprint"].get<std::string>() == fingerprint(saltText, password)) {
                const Duration age = options_.clock() - *derivedAt;
                // A negative age means the clock was set back or the record is dated in the
                // future; accepting it would stretch the lifetime. One minute ahead is refused,
                // and so is exactly 30 days.
                valid = age >= Duration::zero() && age < kStoredKeyLifetime;
                key = *decoded;
            }
        }
    } catch (const std::exception&) {
        valid = false;
    }
    if (valid) {
        co_return key;
    }
    auto removal = deleteDerivedKeyQuietly();
    co_await std::move(removal);
    co_return std::nullopt;
}

// Runs detached from the request that started it, so it takes its arguments by value and reports
// only through `result`.
Task<void> EncryptionPasswordService::runDerivation(std::string password, Bytes salt,
                                                    std::string saltText, std::uint64_t generation,
                                                    std::shared_ptr<Completer<Bytes>> result) {
    if (options_.onDerivationBegin) {
        options_.onDerivationBegin();
    }
    // Holding the error instead of letting it escape makes sure onDerivationEnd runs and the
    // waiting callers are told, whatever the outcome.
    std::exception_ptr error;
    Bytes key;
    try {
        auto derive = derivation_->deriveKey(password, salt, options_.params);
        key = co_await std::move(derive);
    } catch (...) {
        error = std::current_exception();
    }
    if (options_.onDerivationEnd) {
        options_.onDerivationEnd();
    }
    // If the derivation began at generation 3 and savePassword has since made it 4, the key is
    // neither cached nor stored, but those who asked for it still receive it.
    if (!error && generation == generation_) {
        const DateTime now = options_.clock();
        cachedKey_ = key;
        cachedSalt_ = salt;
        cachedAt_ = now;
        cachedFingerprint_ = fingerprint(saltText, password);
        nlohmann::ordered_json record;
        record["key"] = text::base64Encode(key);
        record["fingerprint"] = *cachedFingerprint_;
        record["derivedAt"] = now.toLocal().toIso8601String();
        try {
            auto write = writeWithDuplicateRetry(*store_, kEncryptionDerivedKeyKey, record.dump());
            co_await std::move(write);
        } catch (const std::exception&) {
            // The key stays cached in memory; the next start derives again.
        }
    }
    // After an invalidate() or a request for another password the slot may belong to a newer
    // derivation, so only its own entry is cleared. This comes before completing, so that no later
    // request joins a finished derivation.
    if (inFlight_ && inFlight_->result == result) {
        inFlight_.reset();
    }
    if (error) {
        result->completeError(error);
    } else {
        result->complete(std::move(key));
    }
}

Task<Bytes> EncryptionPasswordService::getOrDeriveKey(std::optional<std::string> password) {
    // The salt can be cached without a key, by localSaltBase64 or adoptSalt, hence the separate
    // checks. Without a password the cached key is returned as it is; with one, the fingerprint
    // must match, so trying a different password never yields the key of the old one.
    if (cachedKey_ && cachedSalt_ && cachedAt_ &&
        options_.clock() - *cachedAt_ < Duration(kMemoryCacheLifetime) &&
        (!password ||
         fingerprint(text::base64Encode(*cachedSalt_), *password) == cachedFingerprint_)) {
        co_return *cachedKey_;
    }
    if (!password) {
        auto read = store_->read(kEncryptionPasswordKey);
        password = co_await std::move(read);
        if (!password) {
            throw cloud_sync::EncryptionPasswordException(
                "No encryption password found. Please set one first.");
        }
    }
    auto readSalt = readOrCreateSaltText();
    const std::string saltText = co_await std::move(readSalt);
    const Bytes salt = decodeSalt(saltText);
    auto readStored = readStoredKey(saltText, *password);
    if (std::optional<Bytes> stored = co_await std::move(readStored)) {
        cachedKey_ = *stored;
        cachedSalt_ = salt;
        cachedAt_ = options_.clock();
        cachedFingerprint_ = fingerprint(saltText, *password);
        co_return *stored;
    }
    std::shared_ptr<Completer<Bytes>> result;
    // Joins a running derivation only when password and salt text both match. Otherwise the slot
    // is replaced, and the earlier derivation still completes its own waiters. There is no wait
    // between this check and filling the slot, so two equal requests cannot both start one.
    if (inFlight_ && inFlight_->password == *password && inFlight_->saltText == saltText) {
        result = inFlight_->result;
    } else {
        result = std::make_shared<Completer<Bytes>>();
        inFlight_ = InFlight{*password, saltText, result};
        spawn(runDerivation(*password, salt, saltText, generation_, result), "key derivation");
    }
    auto pending = result->future();
    co_return co_await std::move(pending);
}

Task<std::string> EncryptionPasswordService::localSaltBase64() {
    if (cachedSalt_) {
        co_return text::base64Encode(*cachedSalt_);
    }
    auto read = readOrCreateSaltText();
    std::string saltText = co_await std::move(read);
    cachedSalt_ = decodeSalt(saltText);
    co_return saltText;
}

Task<std::string> EncryptionPasswordService::readOrCreateSaltText() {
    // Two first uses on a fresh install must not each store a salt of their own: the key of
    // the first would be derived from a salt the second then overwrites.
    if (auto pending = saltCreation_) {
        auto wait = pending->future();
        co_return co_await std::move(wait);
    }
    auto read = store_->read(kEncryptionSaltKey);
    std::optional<std::string> stored = co_await std::move(read);
    if (stored) {
        co_return *stored;
    }
    // Checked again because another caller may have begun creating a salt while this one waited
    // for the store. From here to setting saltCreation_ there is no wait, so only one caller
    // becomes the creator.
    if (auto pending = saltCreation_) {
        auto wait = pending->future();
        co_return co_await std::move(wait);
    }
    auto creation = std::make_shared<Completer<std::string>>();
    saltCreation_ = creation;
    const std::string text = text::base64Encode(secureRandomBytes(kSaltLength));
    try {
        auto write = writeWithDuplicateRetry(*store_, kEncryptionSaltKey, text);
        co_await std::move(write);
    } catch (...) {
        // Those waiting get the same error, and the cleared slot lets a later call try afresh.
        creation->completeError(std::current_exception());
        if (saltCreation_ == creation) {
            saltCreation_.reset();
        }
        throw;
    }
    // Announced only after the write succeeded, so nobody derives a key from a salt that was not
    // stored.
    creation->complete(text);
    if (saltCreation_ == creation) {
        saltCreation_.reset();
    }
    co_return text;
}

Task<bool> EncryptionPasswordService::saltReplacementPending() {
    if (!saltReplaced_) {
        auto read = store_->read(kEncryptionSaltReplacedKey);
        // The presence of the record is what counts, not its text. A "no" is remembered too, so
        // the store is read once.
        saltReplaced_ = (co_await std::move(read)).has_value();
    }
    co_return *saltReplaced_;
}

Task<bool> EncryptionPasswordService::noteAgreedSalt(std::string saltBase64) {
    if (!agreedSalt_) {
        auto read = store_->read(kEncryptionAgreedSaltKey);
        agreedSalt_ = (co_await std::move(read)).value_or(std::string());
    }
    // With nothing agreed, salt A is just recorded. A again changes nothing; B then marks a
    // replacement, and the answer stays true on later calls until settleSaltReplacement.
    if (*agreedSalt_ != saltBase64) {
        if (!agreedSalt_->empty()) {
            // Stored before the new salt counts as agreed: a quit in between still tells it.
            auto marking = writeWithDuplicateRetry(*store_, kEncryptionSaltReplacedKey, "1");
            co_await std::move(marking);
            saltReplaced_ = true;
        }
        auto write = writeWithDuplicateRetry(*store_, kEncryptionAgreedSaltKey, saltBase64);
        co_await std::move(write);
        agreedSalt_ = saltBase64;
    }
    auto pending = saltReplacementPending();
    co_return co_await std::move(pending);
}

Task<void> EncryptionPasswordService::settleSaltReplacement() {
    auto pending = saltReplacementPending();
    if (!co_await std::move(pending)) {
        co_return;
    }
    // The record goes before the flag: if the removal throws, the replacement still counts as
    // pending.
    auto removal = store_->remove(kEncryptionSaltReplacedKey);
    co_await std::move(removal);
    saltReplaced_ = false;
}

Task<bool> EncryptionPasswordService::adoptSalt(std::string saltBase64) {
    // Decoded first, so that invalid text throws before anything is written.
    Bytes salt = decodeSalt(saltBase64);
    // Must come before the shortcut below: a cached salt may have been made on this device and
    // never agreed, so a match alone does not show that it was recorded.
    auto noting = noteAgreedSalt(saltBase64);
    const bool replaced = co_await std::move(noting);
    if (cachedSalt_ && *cachedSalt_ == salt) {
        co_return replaced;
    }
    auto read = store_->read(kEncryptionSaltKey);
    const std::optional<std::string> stored = co_await std::move(read);
    // A missing salt differs too and is written. When the store already holds this salt, the
    // derived key still fits and is kept.
    if (stored != saltBase64) {
        auto write = writeWithDuplicateRetry(*store_, kEncryptionSaltKey, saltBase64);
        co_await std::move(write);
        invalidate();
        auto removal = deleteDerivedKeyQuietly();
        co_await std::move(removal);
    }
    // Set after invalidate(), which would otherwise clear it again.
    cachedSalt_ = std::move(salt);
    co_return replaced;
}

}  // namespace kestrova::services
