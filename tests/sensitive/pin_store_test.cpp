/*
 * Drives the sensitive PIN store through setting, checking, changing, resetting and locking out,
 * mostly over an in-memory secret store and once over the desktop keyring. The fixture hands the
 * store its secrets, its clock and the encryption password, the last two as callbacks that read
 * fixture members, so a test changes them by assigning. The store keeps two entries, the PIN
 * record and a throttle with the miss count and the lockout end, and the tests read both directly
 * to see what was written. Store calls are asynchronous, and runUntilComplete drives each one to
 * its result. The wording of messages and countdowns is checked apart from the store.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/async/run_until_complete.h"
#include "features/sensitive/logic/pin_rules.h"
#include "features/sensitive/services/sensitive_pin_store.h"
#include "services/encryption/key_derivation_service.h"
#include "services/secure_storage/libsecret_store.h"

namespace kestrova::sensitive {
namespace {

using services::MemorySecretStore;

struct PinFixture : ::testing::Test {
    std::shared_ptr<MemorySecretStore> memory = std::make_shared<MemorySecretStore>();
    // No value stands for a device that holds no encryption password.
    std::optional<std::string> encryptionPassword;
    DateTime now = DateTime::fromMillis(1'800'000'000'000);
    // Declared after memory because members are initialised in order of declaration, and makeStore
    // needs the secrets to exist already.
    std::shared_ptr<SensitivePinStore> store = makeStore(memory);

    // Builds a store over the given secrets. Two stores over the same secrets share the PIN and
    // its throttle, which is how tests imitate a restart or a change of hash parameters. The
    // callbacks hold this, so the store must not be used after the fixture is gone.
    std::shared_ptr<SensitivePinStore> makeStore(std::shared_ptr<services::SecretStore> secrets,
                                                 PinHashParams params = {}) {
        SensitivePinStoreOptions options;
        options.secrets = std::make_shared<KeychainSensitiveSecrets>(
            std::make_shared<services::SecureStorageService>(std::move(secrets)));
        options.readEncryptionPassword = [this]() -> Task<std::optional<std::string>> {
            // Read when the store asks, not when it is built, so a test can set the password
            // later.
            co_return encryptionPassword;
        };
        options.params = params;
        options.clock = [this] { return now; };
        return std::make_shared<SensitivePinStore>(std::move(options));
    }
    // Moves only the fixture's clock; the store sees the new time at its next look.
    void advance(std::int64_t seconds) {
        now = DateTime::fromMillis(now.epochMillis() + seconds * 1000);
    }
    PinCheck check(const std::string& pin) { return runUntilComplete(store->check(pin)); }
    // Reads the entry past the store under test. No value means the entry doesn't exist, which
    // differs from an entry with a count of zero.
    std::optional<nlohmann::json> throttle() const {
        const auto text = memory->peek(kPinThrottleKey);
        return text ? std::optional(nlohmann::json::parse(*text)) : std::nullopt;
    }
};

// Turns a result into text so that one string comparison covers both the kind and the tries left.
// A lockout is given without its end; lockedSecondsFrom() reads that.
std::string describe(const PinCheck& result) {
    if (std::holds_alternative<PinAccepted>(result)) {
        return "accepted";
    }
    if (std::holds_alternative<PinNotSet>(result)) {
        return "not set";
    }
    if (const auto* r = std::get_if<PinRejected>(&result)) {
        return "rejected " + std::to_string(r->remaining);
    }
    return "locked";
}

// Gives -1 for any result that is not a lockout, a value that no expected wait equals.
std::int64_t lockedSecondsFrom(const PinCheck& result, DateTime now) {
    const auto* locked = std::get_if<PinLockedOut>(&result);
    return locked ? (locked->until.epochMillis() - now.epochMillis()) / 1000 : -1;
}

TEST_F(PinFixture, MissesFollowTheLockoutTableAcrossLockouts) {
    ASSERT_TRUE(std::holds_alternative<PinAccepted>(runUntilComplete(store->setPin("246810"))));
    // The number is how many further misses stay free of a wait, so 0 after the fourth miss means
    // the fifth one locks.
    for (int remaining : {3, 2, 1, 0}) {
        EXPECT_EQ(describe(check("111111")), "rejected " + std::to_string(remaining));
    }
    // The fifth miss and every one after the lock-out has passed: 30, 60, 300, 900, then 3600.
    for (std::int64_t wait : {30, 60, 300, 900, 3600, 3600}) {
        const PinCheck result = check("111111");
        EXPECT_EQ(lockedSecondsFrom(result, now), wait);
        // Advancing by exactly the wait is enough: at the end moment itself the next check is
        // counted as a try again.
        advance(wait);
    }
    // Four free misses and six that locked. The count goes on through the lockouts, which is why
    // the waits grow instead of starting over at 30 seconds.
    EXPECT_EQ(throttle()->at("failures"), 10);
}

TEST_F(PinFixture, RightPinDuringALockoutCountsNothingAndKeepsTheEnd) {
    runUntilComplete(store->setPin("246810"));
    // Five misses start the first lockout, 30 seconds long.
    for (int i = 0; i < 5; ++i) {
        check("000000");
    }
    const auto before = throttle();
    advance(10);
    const PinCheck result = check("246810");
    ASSERT_TRUE(std::holds_alternative<PinLockedOut>(result));
    EXPECT_EQ(std::get<PinLockedOut>(result).until.epochMillis(),
              before->at("lockedUntilMs").get<std::int64_t>());
    // The whole entry is compared: a try during the lockout must neither add a miss nor move the
    // end. Of the 30 seconds, 10 have passed, so 20 remain.
    EXPECT_EQ(throttle(), before);
    EXPECT_EQ(lockedSecondsFrom(result, now), 20);
    // Once it has passed the right PIN gets through and the throttle goes.
    advance(20);
    EXPECT_EQ(describe(check("246810")), "accepted");
    EXPECT_FALSE(throttle());
}

TEST_F(PinFixture, CorrectPinDeletesTheThrottleOnlyWhenThereWereMisses) {
    runUntilComplete(store->setPin("135790"));
    // The count is taken after setPin, so an equal count later proves that a correct PIN without
    // earlier misses writes nothing to the secret store.
    const int writes = memory->writeCount();
    EXPECT_EQ(describe(check("135790")), "accepted");
    EXPECT_EQ(memory->writeCount(), writes);
    check("135791");
    EXPECT_TRUE(throttle());
    EXPECT_EQ(describe(check("135790")), "accepted");
    EXPECT_FALSE(throttle());
}

TEST_F(PinFixture, MalformedPinsAreMissesAndSetPinRefusesThem) {
    runUntilComplete(store->setPin("135790"));
    // The last entry is six full-width digits. It has six characters, but only ASCII digits make a
    // PIN.
    for (const char* pin : {"12345", "1234567", "12a456", "", "１２３４５６"}) {
        SCOPED_TRACE(pin);
        EXPECT_TRUE(std::holds_alternative<PinRejected>(check(pin)));
        try {
            // The current PIN given here is right, so the refusal can only be about the new one.
            // It comes as an exception, not as a PinCheck result.
            runUntilComplete(store->setPin(pin, "135790"));
            ADD_FAILURE() << "setPin took a malformed PIN";
        } catch (const PinArgumentError& error) {
            EXPECT_EQ(error.name(), "newPin");
            EXPECT_EQ(error.message(), "must be six digits");
        }
        // Clears the miss so that each round starts from zero. Otherwise the fifth malformed PIN
        // would be the fifth miss and answer with a lockout instead of a rejection.
        runUntilComplete(memory->remove(kPinThrottleKey));
    }
}

TEST_F(PinFixture, NoPinSetAnswersNotSetWhateverTheInput) {
    for (const char* pin : {"123456", "", "x"}) {
        EXPECT_EQ(describe(check(pin)), "not set");
    }
    // Without a PIN there is nothing to guess, so no miss is recorded.
    EXPECT_FALSE(throttle());
    EXPECT_FALSE(runUntilComplete(store->isPinSet()));
}

TEST_F(PinFixture, ChangingAPinAsksForTheCurrentOne) {
    runUntilComplete(store->setPin("111222"));
    // Leaving out the current PIN counts as a miss, just like a wrong one. Changing and checking
    // share one count, so the next wrong try leaves 2.
    EXPECT_EQ(describe(runUntilComplete(store->setPin("333444"))), "rejected 3");
    EXPECT_EQ(describe(runUntilComplete(store->setPin("333444", "999999"))), "rejected 2");
    EXPECT_EQ(describe(check("111222")), "accepted");
    EXPECT_EQ(describe(runUntilComplete(store->setPin("333444", "111222"))), "accepted");
    EXPECT_EQ(describe(check("333444")), "accepted");
    // The old PIN is now an ordinary wrong one. It leaves 3 because the accepted checks before it
    // cleared the count.
    EXPECT_EQ(describe(check("111222")), "rejected 3");
}

TEST_F(PinFixture, RecordKeepsItsMembersInOrderAndOlderParametersStillVerify) {
    runUntilComplete(store->setPin("123123"));
    const std::string text = *memory->peek(kPinRecordKey);
    // ordered_json keeps the members as written; plain nlohmann::json would sort the keys and hide
    // a change of order.
    const auto json = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"v", "algo", "m", "t", "p", "salt", "hash"}));
    EXPECT_EQ(json["m"], 1024);
    EXPECT_EQ(json["t"], 2);
    EXPECT_EQ(json["p"], 1);
    EXPECT_EQ(json["salt"].get<std::string>().size(), 44u);  // 32 bytes, padded
    // The PIN itself must not appear anywhere in the stored text.
    EXPECT_EQ(text.find("123123"), std::string::npos);

    // A record written with other parameters verifies with its own.
    store = makeStore(memory, PinHashParams{2048, 1, 2});
    // Without this the next setPin would ask for the current PIN and count a miss.
    runUntilComplete(store->clear());
    runUntilComplete(store->setPin("654321"));
    // A store with the default parameters now reads a record made with m = 2048. Acceptance shows
    // that the record's own values are used for checking, so the defaults can change without
    // locking anyone out.
    store = makeStore(memory);
    EXPECT_EQ(nlohmann::json::parse(*memory->peek(kPinRecordKey))["m"], 2048);
    EXPECT_EQ(describe(check("654321")), "accepted");
}

TEST_F(PinFixture, ResetWithPassword) {
    runUntilComplete(store->setPin("123123"));
    EXPECT_EQ(runUntilComplete(store->resetWithPassword("Secret-pass1")),
              PinResetResult::noPasswordOnDevice);
    encryptionPassword = "";
    EXPECT_EQ(runUntilComplete(store->resetWithPassword("")), PinResetResult::noPasswordOnDevice);
    encryptionPassword = "Secret-pass1";
    // Leaves one miss behind, so the test can show that wrong passwords don't add to it and that
    // the reset removes it.
    check("000000");
    // Differs from the saved password in case, by a missing character and by an extra one: the
    // comparison is exact.
    for (const char* wrong : {"secret-pass1", "Secret-pass", "Secret-pass12"}) {
        EXPECT_EQ(runUntilComplete(store->resetWithPassword(wrong)), PinResetResult::wrongPassword);
    }
    EXPECT_EQ(throttle()->at("failures"), 1);  // a wrong password is no PIN miss
    EXPECT_EQ(runUntilComplete(store->resetWithPassword("Secret-pass1")), PinResetResult::reset);
    // The reset removes the PIN together with its throttle, so the next PIN starts without old
    // misses.
    EXPECT_FALSE(memory->peek(kPinRecordKey));
    EXPECT_FALSE(throttle());
}

TEST_F(PinFixture, ALockoutEndFarInTheFutureCountsAsAtMostTheLongestLockout) {
    runUntilComplete(store->setPin("123123"));
    // Written while the clock ran three days ahead.
    const std::int64_t farEnd = now.epochMillis() + 3LL * 24 * 3600 * 1000;
    runUntilComplete(memory->write(
        kPinThrottleKey, R"({"failures":9,"lockedUntilMs":)" + std::to_string(farEnd) + "}"));
    // The PIN is right, so the refusal comes from the stored end alone, cut from three days to
    // 3600 seconds.
    EXPECT_EQ(lockedSecondsFrom(check("123123"), now), 3600);
    const auto until = runUntilComplete(store->lockedUntil());
    ASSERT_TRUE(until);
    EXPECT_EQ((until->epochMillis() - now.epochMillis()) / 1000, 3600);
    // The shortened end has to be kept: cutting the stored one afresh against the moving clock
    // would leave 3600 seconds every time, and the PIN would stay locked for days.
    advance(3600);
    EXPECT_EQ(describe(check("123123")), "accepted");
}

TEST_F(PinFixture, StoreFailuresPassOnWithTheKeyInTheirText) {
    runUntilComplete(store->setPin("123123"));
    // Only one read fails, so the check after it meets a working store.
    memory->failNextReads(1, services::SecretStoreError("-1", "locked keyring"));
    try {
        check("123123");
        ADD_FAILURE() << "a failed read passed";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "SecureStorageException: Failed to read sensitive_pin_v1: locked keyring");
    }
    // The failed operation ended its turn: the next one runs.
    EXPECT_EQ(describe(check("123123")), "accepted");
}

TEST_F(PinFixture, OperationsStartedTogetherRunOneAfterAnother) {
    runUntilComplete(store->setPin("123123"));
    // Five checks at once must count five misses, not one written five times.
    auto all = [](std::shared_ptr<SensitivePinStore> s) -> Task<std::vector<std::string>> {
        // All five checks are created before the first is awaited. The store is a by-value
        // parameter, so the coroutine itself keeps it alive.
        std::vector<Task<PinCheck>> started;
        for (int i = 0; i < 5; ++i) {
            started.push_back(s->check("000000"));
        }
        std::vector<std::string> results;
        for (auto& task : started) {
            results.push_back(describe(co_await std::move(task)));
        }
        co_return results;
    };
    // If the checks had read the same count, each would answer "rejected 3". Falling numbers and a
    // final lockout show that each saw the miss before it.
    const auto results = runUntilComplete(all(store));
    EXPECT_EQ(results, (std::vector<std::string>{"rejected 3", "rejected 2", "rejected 1",
                                                 "rejected 0", "locked"}));
}

TEST(PinRules, WrongPinMessagesAndCountdowns) {
    // The first miss gives no number; the count of tries appears from the second one on.
    EXPECT_EQ(wrongPinMessage(3), "Wrong PIN.");
    // After the second of five misses three tries remain, the last of them starting the wait.
    EXPECT_EQ(wrongPinMessage(2), "Wrong PIN. 3 tries left before a wait.");
    EXPECT_EQ(wrongPinMessage(1), "Wrong PIN. 2 tries left before a wait.");
    EXPECT_EQ(wrongPinMessage(0), "Wrong PIN. One more miss and you will have to wait.");
    const DateTime now = DateTime::fromMillis(1'000'000);
    // Part seconds are cut off, so 59,999 ms read 0:59, and an end already past reads 0:00.
    // Minutes don't roll over into hours. The last row would be 1501:01 but is capped at 1440:00,
    // a full day.
    const struct {
        std::int64_t millis;
        const char* text;
    } cases[] = {{3'600'000, "60:00"}, {59'999, "0:59"}, {59'000, "0:59"},       {30'000, "0:30"},
                 {0, "0:00"},          {-5'000, "0:00"}, {90'061'000, "1440:00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(lockoutRemainingText(DateTime::fromMillis(1'000'000 + c.millis), now), c.text)
            << c.millis;
    }
    EXPECT_EQ(lockoutMessage(DateTime::fromMillis(1'030'000), now),
              "Too many tries. Try again in 0:30.");
}

// Needs a session bus with an unlocked keyring: scripts/run-tests provides both.
TEST_F(PinFixture, WorksAgainstTheDesktopKeyring) {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        GTEST_SKIP() << "no session bus; run under scripts/run-tests";
    }
    auto keyring = std::make_shared<services::LibsecretStore>();
    store = makeStore(keyring);
    // The keyring outlasts the test run. A PIN left by an interrupted run would make setPin ask
    // for the current one.
    runUntilComplete(store->clear());
    EXPECT_FALSE(runUntilComplete(store->isPinSet()));
    runUntilComplete(store->setPin("864200"));
    EXPECT_TRUE(runUntilComplete(store->isPinSet()));
    EXPECT_EQ(describe(runUntilComplete(store->check("864201"))), "rejected 3");
    const auto stored = runUntilComplete(keyring->read(kPinThrottleKey));
    ASSERT_TRUE(stored);
    // Compares the exact stored text: before a lockout the end is written as null, not left out.
    EXPECT_EQ(*stored, R"({"failures":1,"lockedUntilMs":null})");
    EXPECT_EQ(describe(runUntilComplete(store->check("864200"))), "accepted");
    EXPECT_FALSE(runUntilComplete(keyring->read(kPinThrottleKey)));
    // A second store over the same keyring (the next start) sees the same PIN.
    EXPECT_EQ(describe(runUntilComplete(makeStore(keyring)->check("864200"))), "accepted");
    // Leaves no test PIN in the keyring.
    runUntilComplete(store->clear());
    EXPECT_FALSE(runUntilComplete(keyring->read(kPinRecordKey)));
}

}  // namespace
}  // namespace kestrova::sensitive
