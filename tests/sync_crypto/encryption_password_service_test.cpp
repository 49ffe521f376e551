/*
 * Exercises the service that turns a password and a stored salt into a key, using an in-memory
 * secret store and a clock that the tests move by hand. A derived key is kept in two places, in
 * the service instance and as a JSON record in the store, so tests remove one of them to see what
 * the other answers. The gated derivation holds its callers until it is released and counts its
 * starts, which tells reuse apart from new work.
 */
#include "services/encryption/encryption_password_service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/async/run_until_complete.h"
#include "core/text/base64.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::services {
namespace {

// Derivations that finish only when the test releases them, and count how often they ran.
class GatedDerivation final : public KeyDerivationService {
  public:
    Task<Bytes> deriveKey(std::string password, Bytes salt, Argon2Params) override {
        // Counted before the wait, so a derivation still held at the gate is already visible to
        // the test.
        ++started;
        // The local shared_ptr lives in the coroutine frame and keeps the completer alive across
        // the suspension, even if this object is destroyed first.
        auto gate = gate_;
        auto wait = gate->future();
        co_await std::move(wait);
        // Every byte of the salt and the password counts: a key made of their first bytes alone
        // came out the same for a random salt that happened to start like the test's other one.
        Bytes key(32);
        // Both inputs repeat over the 32 bytes, and an empty one contributes 0 instead of causing
        // a modulo by zero. Password "pw" with a salt of all 0x01 gives 0x70 ^ 0x01 = 0x71, then
        // 0x77 ^ 0x01 = 0x76, and so on alternately.
        for (std::size_t i = 0; i < key.size(); ++i) {
            const auto p = password.empty() ? 0 : password[i % password.size()];
            const auto s = salt.empty() ? 0 : salt[i % salt.size()];
            key[i] = static_cast<std::uint8_t>(p ^ s);
        }
        co_return key;
    }
    // The gate stays open once completed, so a test that only needs the counter releases it first
    // and later derivations run straight through.
    void release() { gate_->complete(); }
    int started = 0;

  private:
    std::shared_ptr<Completer<void>> gate_ = std::make_shared<Completer<void>>();
};

class EncryptionPasswordTest : public ::testing::Test {
  protected:
    // The callbacks capture the fixture, so a service built from these options must not outlive
    // it.
    EncryptionPasswordOptions options() {
        EncryptionPasswordOptions o;
        // The service asks for the time through this call, so assigning to now ages its keys
        // without any waiting.
        o.clock = [this] { return now; };
        // One pass over 64 KiB in one lane for a 32-byte key, which keeps the real derivation
        // quick.
        o.params = Argon2Params{1, 64, 1, 32};
        o.onDerivationBegin = [this] { ++activityBegins; };
        o.onDerivationEnd = [this] { ++activityEnds; };
        return o;
    }
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    DateTime now = DateTime::localFrom(2025, 6, 1, 12);
    int activityBegins = 0;
    int activityEnds = 0;
};

TEST_F(EncryptionPasswordTest, WithoutAPasswordNothingIsReadOrCreated) {
    EncryptionPasswordService service(store, std::make_shared<KeyDerivationService>(), options());
    try {
        runUntilComplete(service.getOrDeriveKey());
        FAIL();
    } catch (const cloud_sync::EncryptionPasswordException& error) {
        EXPECT_EQ(error.message(), "No encryption password found. Please set one first.");
    }
    // A lookup that fails must leave the store as it was, without a salt created on the way.
    EXPECT_FALSE(store->peek(kEncryptionSaltKey));
}

TEST_F(EncryptionPasswordTest, DerivesOnceStoresARecordAndReusesIt) {
    auto derivation = std::make_shared<KeyDerivationService>();
    EncryptionPasswordService service(store, derivation, options());
    runUntilComplete(service.savePassword("correct horse"));
    // Saving a password is enough to create the salt, which is stored as base64 text of 32 bytes.
    const std::string salt = store->peek(kEncryptionSaltKey).value();
    EXPECT_EQ(text::base64Decode(salt)->size(), 32U);

    const Bytes key = runUntilComplete(service.getOrDeriveKey());
    EXPECT_EQ(activityBegins, 1);
    EXPECT_EQ(activityEnds, 1);
    const auto record = nlohmann::json::parse(store->peek(kEncryptionDerivedKeyKey).value());
    EXPECT_EQ(record["key"], text::base64Encode(key));
    // The fingerprint ties the record to one salt and password. It takes the salt in its stored
    // base64 form, not the decoded bytes.
    EXPECT_EQ(record["fingerprint"], EncryptionPasswordService::fingerprint(salt, "correct horse"));

    // A new instance finds the stored record instead of deriving again.
    EncryptionPasswordService restarted(store, derivation, options());
    EXPECT_EQ(runUntilComplete(restarted.getOrDeriveKey()), key);
    // The restarted service has no key in memory, so a count still at 1 means that the answer came
    // from the record.
    EXPECT_EQ(activityBegins, 1);
}

TEST_F(EncryptionPasswordTest, StaleOrForeignRecordsAreDeletedAndDerivedAgain) {
    auto derivation = std::make_shared<GatedDerivation>();
    derivation->release();
    // A fixed salt lets the test compute matching fingerprints before any service exists. With it,
    // "pw" derives to alternating 0x71 and 0x76, so a key of 32 nines can only have come from a
    // stored record.
    runUntilComplete(store->write(kEncryptionSaltKey, text::base64Encode(Bytes(32, 1))));
    const std::string salt = store->peek(kEncryptionSaltKey).value();
    auto record = [&](std::string fingerprint, DateTime derivedAt) {
        return nlohmann::json{{"key", text::base64Encode(Bytes(32, 9))},
                              {"fingerprint", fingerprint},
                              {"derivedAt", derivedAt.toIso8601String()}}
            .dump();
    };
    // Each value has one flaw: the fingerprint of another password, a derivation time one hour
    // ahead of the clock, an age of 30 days, or text that does not parse.
    const std::vector<std::string> stale = {
        record(EncryptionPasswordService::fingerprint(salt, "other"), now),
        record(EncryptionPasswordService::fingerprint(salt, "pw"), now.add(std::chrono::hours(1))),
        record(EncryptionPasswordService::fingerprint(salt, "pw"),
               now.subtract(std::chrono::hours(24 * 30))),
        "not json",
    };
    for (const std::string& value : stale) {
        runUntilComplete(store->write(kEncryptionDerivedKeyKey, value));
        // A new service for each value has no key in memory that could hide how the record is
        // judged.
        EncryptionPasswordService service(store, derivation, options());
        // The derivation is shared by all rounds, so its counter is compared with its value before
        // the call.
        const int before = derivation->started;
        EXPECT_NE(runUntilComplete(service.getOrDeriveKey("pw")), Bytes(32, 9)) << value;
        EXPECT_EQ(derivation->started, before + 1) << value;
    }
    // The counterpart to the rejected values: the same kind of record with a matching fingerprint
    // and an age of one hour is accepted, and its key of nines is returned.
    runUntilComplete(store->write(kEncryptionDerivedKeyKey,
                                  record(EncryptionPasswordService::fingerprint(salt, "pw"),
                                         now.subtract(std::chrono::hours(1)))));
    EncryptionPasswordService service(store, derivation, options());
    EXPECT_EQ(runUntilComplete(service.getOrDeriveKey("pw")), Bytes(32, 9));
}

// Starts two requests for the same password while the gate is shut, then opens it and collects
// both keys. Both references must stay valid until the returned task finishes.
Task<std::pair<Bytes, Bytes>> deriveTwiceTogether(EncryptionPasswordService& service,
                                                  GatedDerivation& derivation) {
    Completer<Bytes> first;
    Completer<Bytes> second;
    // Completer copies share their state, so completing the copy answers the future taken from the
    // original. The lambda itself must outlive both spawned coroutines, which reach service
    // through it; awaiting both keys below keeps it alive long enough.
    auto run = [&service](Completer<Bytes> out) -> Task<void> {
        auto key = service.getOrDeriveKey("pw");
        out.complete(co_await std::move(key));
    };
    spawn(run(first));
    spawn(run(second));
    auto release = [&derivation]() -> Task<void> {
        // Two turns of the main loop give both requests time to be waiting at the gate. If it
        // opened at once, the first could finish and the second be served from memory, which also
        // counts one start but says nothing about sharing.
        co_await onMain();
        co_await onMain();
        derivation.release();
    };
    spawn(release());
    auto a = first.future();
    auto b = second.future();
    Bytes keyA = co_await std::move(a);
    Bytes keyB = co_await std::move(b);
    co_return std::make_pair(keyA, keyB);
}

TEST_F(EncryptionPasswordTest, ConcurrentCallsShareOneDerivation) {
    auto derivation = std::make_shared<GatedDerivation>();
    EncryptionPasswordService service(store, derivation, options());
    const auto [a, b] = runUntilComplete(deriveTwiceTogether(service, *derivation));
    EXPECT_EQ(a, b);
    EXPECT_EQ(derivation->started, 1);
}

// Holds a derivation for the old password at the gate, saves a new password meanwhile, and only
// then lets the old one finish. The result is the key that the old caller receives.
Task<Bytes> saveWhileDeriving(EncryptionPasswordService& service, GatedDerivation& derivation) {
    Completer<Bytes> old;
    auto run = [&service](Completer<Bytes> out) -> Task<void> {
        auto key = service.getOrDeriveKey("old password");
        out.complete(co_await std::move(key));
    };
    spawn(run(old));
    co_await onMain();
    co_await onMain();
    // The save has to complete before the release, otherwise the old derivation could end before
    // the password changes and the overlap would be lost.
    auto save = service.savePassword("new password");
    co_await std::move(save);
    derivation.release();
    auto pending = old.future();
    co_return co_await std::move(pending);
}

TEST_F(EncryptionPasswordTest, APasswordChangeKeepsTheOldKeyOutOfCacheAndStore) {
    auto derivation = std::make_shared<GatedDerivation>();
    EncryptionPasswordService service(store, derivation, options());
    const Bytes oldKey = runUntilComplete(saveWhileDeriving(service, *derivation));
    EXPECT_EQ(oldKey.size(), 32U);
    // The old caller still gets its key, but no record is written for it, since the salt and
    // password it belongs to are no longer the current pair.
    EXPECT_FALSE(store->peek(kEncryptionDerivedKeyKey));
    const Bytes newKey = runUntilComplete(service.getOrDeriveKey());
    EXPECT_NE(newKey, oldKey);
    // The second start shows that the old key was not handed out from memory for the new password.
    EXPECT_EQ(derivation->started, 2);
}

TEST_F(EncryptionPasswordTest, CachedKeyServesOnlyItsOwnPasswordAndExpires) {
    auto derivation = std::make_shared<GatedDerivation>();
    derivation->release();
    EncryptionPasswordService service(store, derivation, options());
    const Bytes first = runUntilComplete(service.getOrDeriveKey("pw"));
    // With the record gone, memory is the only place the key can come from, so the unchanged count
    // below proves the cache hit.
    runUntilComplete(store->remove(kEncryptionDerivedKeyKey));
    EXPECT_EQ(runUntilComplete(service.getOrDeriveKey("pw")), first);
    EXPECT_EQ(derivation->started, 1);
    EXPECT_NE(runUntilComplete(service.getOrDeriveKey("a different one")), first);
    EXPECT_EQ(derivation->started, 2);

    runUntilComplete(store->remove(kEncryptionDerivedKeyKey));
    // The record is removed again so that only the cached key could prevent a derivation. Moving
    // the clock from 12:00 to 18:00 makes that key six hours old, which is already too old to use.
    now = now.add(std::chrono::hours(6));
    runUntilComplete(service.getOrDeriveKey("a different one"));
    EXPECT_EQ(derivation->started, 3);
}

TEST_F(EncryptionPasswordTest, AdoptingASaltKeepsOrDropsTheKey) {
    auto derivation = std::make_shared<GatedDerivation>();
    derivation->release();
    EncryptionPasswordService service(store, derivation, options());
    runUntilComplete(service.savePassword("pw"));
    const Bytes key = runUntilComplete(service.getOrDeriveKey());
    // Adopting the salt the device already has must change nothing: the key stays and the count
    // remains 1.
    runUntilComplete(service.adoptSalt(runUntilComplete(service.localSaltBase64())));
    EXPECT_EQ(runUntilComplete(service.getOrDeriveKey()), key);
    EXPECT_EQ(derivation->started, 1);

    const std::string other = text::base64Encode(Bytes(32, 0x55));
    runUntilComplete(service.adoptSalt(other));
    EXPECT_EQ(store->peek(kEncryptionSaltKey), other);
    // The record was derived from the previous salt, so it goes together with that salt.
    EXPECT_FALSE(store->peek(kEncryptionDerivedKeyKey));
    EXPECT_NE(runUntilComplete(service.getOrDeriveKey()), key);
    EXPECT_EQ(derivation->started, 2);
    // Text that is not base64 is refused before the store is touched, so the salt adopted earlier
    // survives.
    EXPECT_THROW(runUntilComplete(service.adoptSalt("%%%")), cloud_sync::SyncFormatException);
    EXPECT_EQ(store->peek(kEncryptionSaltKey), other);
}

TEST_F(EncryptionPasswordTest, DuplicateItemWritesAreRepeatedOnce) {
    EncryptionPasswordService service(store, std::make_shared<KeyDerivationService>(), options());
    // The injected error is recognised by its message as a duplicate item, and the one repeated
    // write then succeeds.
    store->failNextWrites(1, SecretStoreError("", "The item already exists"));
    runUntilComplete(service.savePassword("pw"));
    EXPECT_EQ(store->peek(kEncryptionPasswordKey), "pw");
    // Only one write is set to fail, so a repeat would have succeeded. The exception therefore
    // shows that other errors are passed on without a second attempt.
    store->failNextWrites(1, SecretStoreError("io", "disk full"));
    EXPECT_THROW(runUntilComplete(service.savePassword("pw2")), SecretStoreError);
    runUntilComplete(service.clearPassword());
    EXPECT_FALSE(store->peek(kEncryptionPasswordKey));
    EXPECT_FALSE(store->peek(kEncryptionSaltKey));
}

}  // namespace
}  // namespace kestrova::services
