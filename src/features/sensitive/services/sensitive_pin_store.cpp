/*
 * Keeps the PIN as a salted hash in one secret and the count of misses in another, both as JSON
 * text. Each public operation that touches the secrets first takes a turn and holds it to its end,
 * while the helpers named Unqueued and boundLockout rely on the caller's turn. A check goes from
 * the record to the throttle, then to the lock-out, and only then to the hash. Setting a PIN over
 * an existing one goes through that same check, and a reset by password ends in the same removal
 * as clear.
 */
#include "features/sensitive/services/sensitive_pin_store.h"

#include <openssl/crypto.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/json/json_reader.h"
#include "core/text/base64.h"
#include "features/sensitive/logic/pin_rules.h"
#include "services/encryption/aes_gcm.h"

namespace kestrova::sensitive {

namespace {

struct PinRecord {
    PinHashParams params;
    services::Bytes salt;
    services::Bytes hash;
};

// Throws on text that is not base64, so a damaged record ends the operation with an error instead
// of counting as a wrong PIN.
services::Bytes decodeBase64(const std::string& text) {
    auto bytes = text::base64Decode(text);
    if (!bytes) {
        throw std::runtime_error("FormatException: the PIN record holds text that is not base64");
    }
    return std::move(*bytes);
}

// The hash parameters come from the record, not from the options, so a PIN set under other
// parameters can still be checked. A missing field throws; the "v" and "algo" fields are written
// but not read.
PinRecord parseRecord(const std::string& text) {
    const auto json = readJson<nlohmann::json>(text);
    PinRecord record;
    record.params.memorySize = json.at("m").get<int>();
    record.params.iterations = json.at("t").get<int>();
    record.params.parallelism = json.at("p").get<int>();
    record.salt = decodeBase64(json.at("salt").get<std::string>());
    record.hash = decodeBase64(json.at("hash").get<std::string>());
    return record;
}

std::string recordText(const PinRecord& record) {
    nlohmann::ordered_json json;
    json["v"] = 1;
    json["algo"] = "argon2id";
    json["m"] = record.params.memorySize;
    json["t"] = record.params.iterations;
    json["p"] = record.params.parallelism;
    json["salt"] = text::base64Encode(record.salt);
    json["hash"] = text::base64Encode(record.hash);
    return json.dump();
}

// No record means no misses and no lock-out. Both keys must be present in a stored record, though
// lockedUntilMs may be null.
PinThrottle parseThrottle(const std::optional<std::string>& text) {
    PinThrottle throttle;
    if (!text) {
        return throttle;
    }
    const auto json = readJson<nlohmann::json>(*text);
    throttle.failures = json.at("failures").get<int>();
    const auto& until = json.at("lockedUntilMs");
    if (!until.is_null()) {
        throttle.lockedUntil = DateTime::fromMillis(until.get<std::int64_t>());
    }
    return throttle;
}

std::string throttleText(const PinThrottle& throttle) {
    nlohmann::ordered_json json;
    json["failures"] = throttle.failures;
    if (throttle.lockedUntil) {
        json["lockedUntilMs"] = throttle.lockedUntil->epochMillis();
    } else {
        // Written as an explicit null because parseThrottle requires the key: two misses give
        // {"failures":2,"lockedUntilMs":null}.
        json["lockedUntilMs"] = nullptr;
    }
    return json.dump();
}

services::Argon2Params argonParams(const PinHashParams& params) {
    services::Argon2Params out;
    out.memorySizeKiB = static_cast<std::uint32_t>(params.memorySize);
    out.iterations = static_cast<std::uint32_t>(params.iterations);
    out.parallelism = static_cast<std::uint32_t>(params.parallelism);
    // The length is not part of the record. With another value here, stored hashes of 32 bytes
    // would differ in length from the new ones and no longer match.
    out.hashLength = 32;
    return out;
}

}  // namespace

// Ends its turn when the operation that holds it is over, also when it threw.
struct SensitivePinStore::Turn {
    std::shared_ptr<Completer<void>> done;
    Turn() = default;
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() {
        if (done) {
            done->complete();
        }
    }
};

// Only the key derivation has a fallback; the secrets are used without a null check and must be
// given.
SensitivePinStore::SensitivePinStore(SensitivePinStoreOptions options)
    : options_(std::move(options)) {
    if (!options_.keyDerivation) {
        options_.keyDerivation = std::make_shared<services::KeyDerivationService>();
    }
}

// Builds a chain in which each operation waits for the one before it: with A running, B waits for
// A's completer and C for B's. The tail is replaced before the first suspension, so a later caller
// cannot wait for the same predecessor.
Task<std::shared_ptr<SensitivePinStore::Turn>> SensitivePinStore::takeTurn() {
    auto previous = tail_;
    auto mine = std::make_shared<Completer<void>>();
    tail_ = mine;
    if (previous && !previous->isCompleted()) {
        co_await previous->future();
    }
    auto turn = std::make_shared<Turn>();
    turn->done = std::move(mine);
    co_return turn;
}

// Looks only for the presence of a record, without parsing it; a damaged one still counts as a PIN
// being set.
Task<bool> SensitivePinStore::isPinSet() {
    auto turn = co_await takeTurn();
    auto reading = options_.secrets->read(kPinRecordKey);
    co_return (co_await std::move(reading)).has_value();
}

Task<PinCheck> SensitivePinStore::check(std::string pin) {
    auto turn = co_await takeTurn();
    auto checking = checkUnqueued(std::move(pin));
    co_return co_await std::move(checking);
}

// The caller must hold the turn. Taking another one here would wait for the caller's own to end,
// and setPin would never finish.
Task<PinCheck> SensitivePinStore::checkUnqueued(std::string pin) {
    auto readingRecord = options_.secrets->read(kPinRecordKey);
    const std::optional<std::string> stored = co_await std::move(readingRecord);
    if (!stored) {
        co_return PinNotSet{};
    }
    const PinRecord record = parseRecord(*stored);
    auto readingThrottle = options_.secrets->read(kPinThrottleKey);
    const PinThrottle throttle = parseThrottle(co_await std::move(readingThrottle));
    const DateTime now = options_.clock();
    auto bounding = boundLockout(throttle, now);
    // Asked before any hashing: a try during a lock-out is answered with the end and adds no miss,
    // even if the PIN is right.
    if (const auto end = co_await std::move(bounding)) {
        co_return PinLockedOut{*end};
    }
    // A malformed PIN skips the hash but still falls through to the miss counting below.
    if (isWellFormedPin(pin)) {
        auto hashing =
            options_.keyDerivation->deriveKey(pin, record.salt, argonParams(record.params));
        services::Bytes hash = co_await std::move(hashing);
        const bool match = constantTimeEquals(hash, record.hash);
        OPENSSL_cleanse(hash.data(), hash.size());
        if (match) {
            if (throttle.failures != 0) {
                auto removing = options_.secrets->remove(kPinThrottleKey);
                co_await std::move(removing);
            }
            co_return PinAccepted{};
        }
    }
    PinThrottle next;
    // Misses are kept when a lock-out runs out, so the next wrong try goes on up the table instead
    // of starting over.
    next.failures = throttle.failures + 1;
    if (const auto wait = lockoutAfterMiss(next.failures)) {
        // Counted from the time read before the hashing. The table gives seconds and the record
        // holds milliseconds, so a wait of 60 adds 60000.
        next.lockedUntil = DateTime::fromMillis(now.epochMillis() + wait->count() * 1000);
    }
    // The miss is stored before the answer is given; if the write fails, the caller gets the error
    // and not a rejection.
    auto writing = options_.secrets->write(kPinThrottleKey, throttleText(next));
    co_await std::move(writing);
    if (next.lockedUntil) {
        co_return PinLockedOut{*next.lockedUntil};
    }
    // The first miss gives 3 and the fourth 0, which means that the next one starts a wait.
    co_return PinRejected{4 - next.failures};
}

// A stored end five hours ahead becomes now plus 3600 seconds and is written back with the miss
// count unchanged. An end already past gives none and leaves the record as it is.
Task<std::optional<DateTime>> SensitivePinStore::boundLockout(PinThrottle throttle, DateTime now) {
    const auto end = effectiveLockoutEnd(throttle.lockedUntil, now);
    if (end && throttle.lockedUntil && end->epochMicros != throttle.lockedUntil->epochMicros) {
        // The stored end lay beyond the longest lock-out: keep the bounded one, so that the
        // lock-out runs out instead of moving along with the clock.
        throttle.lockedUntil = DateTime::fromMillis(end->epochMillis());
        auto writing = options_.secrets->write(kPinThrottleKey, throttleText(throttle));
        co_await std::move(writing);
        co_return throttle.lockedUntil;
    }
    co_return end;
}

Task<PinCheck> SensitivePinStore::setPin(std::string newPin,
                                         std::optional<std::string> currentPin) {
    if (!isWellFormedPin(newPin)) {
        throw PinArgumentError("newPin", "must be six digits");
    }
    auto turn = co_await takeTurn();
    auto reading = options_.secrets->read(kPinRecordKey);
    if ((co_await std::move(reading)).has_value()) {
        // The check of the current PIN is a full try: a wrong one adds a miss, and a running
        // lock-out refuses the change.
        auto checking = checkUnqueued(currentPin.value_or(""));
        const PinCheck result = co_await std::move(checking);
        if (!std::holds_alternative<PinAccepted>(result)) {
            co_return result;
        }
    }
    PinRecord record;
    record.params = options_.params;
    // A fresh salt for each set, so the same PIN chosen twice gives different hashes.
    record.salt = services::secureRandomBytes(32);
    auto hashing =
        options_.keyDerivation->deriveKey(newPin, record.salt, argonParams(record.params));
    record.hash = co_await std::move(hashing);
    auto writing = options_.secrets->write(kPinRecordKey, recordText(record));
    co_await std::move(writing);
    // Removed after the new record is stored, so a failed write leaves the throttle in force. This
    // also drops misses left over from before a first PIN.
    auto removing = options_.secrets->remove(kPinThrottleKey);
    co_await std::move(removing);
    co_return PinAccepted{};
}

// Takes a turn although it only asks, because boundLockout may write the throttle.
Task<std::optional<DateTime>> SensitivePinStore::lockedUntil() {
    auto turn = co_await takeTurn();
    auto reading = options_.secrets->read(kPinThrottleKey);
    const PinThrottle throttle = parseThrottle(co_await std::move(reading));
    auto bounding = boundLockout(throttle, options_.clock());
    co_return co_await std::move(bounding);
}

Task<PinResetResult> SensitivePinStore::resetWithPassword(std::string password) {
    auto turn = co_await takeTurn();
    std::optional<std::string> stored;
    if (options_.readEncryptionPassword) {
        auto reading = options_.readEncryptionPassword();
        stored = co_await std::move(reading);
    }
    if (!stored || stored->empty()) {
        co_return PinResetResult::noPasswordOnDevice;
    }
    const auto* a = reinterpret_cast<const std::uint8_t*>(stored->data());
    const auto* b = reinterpret_cast<const std::uint8_t*>(password.data());
    const bool same = constantTimeEquals({a, stored->size()}, {b, password.size()});
    // The copy of the stored password is wiped once compared, before either answer is returned.
    OPENSSL_cleanse(stored->data(), stored->size());
    if (!same) {
        co_return PinResetResult::wrongPassword;
    }
    auto clearing = clearUnqueued();
    co_await std::move(clearing);
    co_return PinResetResult::reset;
}

Task<void> SensitivePinStore::clear() {
    auto turn = co_await takeTurn();
    auto clearing = clearUnqueued();
    co_await std::move(clearing);
}

Task<void> SensitivePinStore::clearUnqueued() {
    // The PIN goes first. If the second removal fails, the leftover throttle locks no check, since
    // a check without a record ends before reading it, and the next setPin removes it.
    auto removingPin = options_.secrets->remove(kPinRecordKey);
    co_await std::move(removingPin);
    auto removingThrottle = options_.secrets->remove(kPinThrottleKey);
    co_await std::move(removingThrottle);
}

}  // namespace kestrova::sensitive
