/*
 * Checks the Argon2id function against a published vector and against itself with a reused memory
 * block, then the service around it. The service reports an unusable password or salt as
 * invalid_argument and a failure inside the derivation as KeyDerivationException.
 */
#include "services/encryption/key_derivation_service.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/async/run_until_complete.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::services {
namespace {

std::string hex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const auto b : bytes) {
        // The high half of the byte comes first: 0xAB gives index 10, 'a', then index 11, 'b'.
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

TEST(Argon2id, MatchesTheReferenceVector) {
    // The Argon2id test vector of RFC 9106, section 5.3 (secret and associated data set).
    const Bytes password(32, 0x01);
    const Bytes salt(16, 0x02);
    const Bytes secret(8, 0x03);
    const Bytes ad(12, 0x04);
    // The parameters are passes, memory in KiB, lanes and tag length, in that order.
    const Bytes tag = argon2id(password, salt, Argon2Params{3, 32, 4, 32}, secret, ad);
    EXPECT_EQ(hex(tag), "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
}

// A kept block gives the tags of a fresh allocation, grows when short, is wiped after each use
// (it outlives the derivation that filled it) and never keeps a block over the cap.
TEST(Argon2id, AKeptBlockGivesTheSameTagsAndIsWipedAfterEachUse) {
    const Bytes password{'2', '4', '6', '8', '1', '0'};
    const Bytes salt(32, 0x07);
    Bytes block;
    const auto wiped = [&] {
        return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
    };
    // The sizes cover three situations in turn: filling an empty block, fitting into one that is
    // larger than needed, and outgrowing it.
    for (const std::uint32_t kib : {1024U, 64U, 2048U}) {
        const Argon2Params params{2, kib, 1, 32};
        EXPECT_EQ(argon2id(password, salt, params, {}, {}, &block),
                  argon2id(password, salt, params))
            << kib;
        // This check must accompany the next one, because all_of is true for an empty block.
        EXPECT_GE(block.size(), kib * 1024U) << kib;
        EXPECT_TRUE(wiped()) << kib;
    }
    const std::size_t kept = block.size();
    // Twice the cap, converted from bytes to KiB. The tag must still be right while the kept block
    // retains its earlier size.
    const Argon2Params large{1, static_cast<std::uint32_t>(kKeptDerivationBlockBytes / 1024 * 2), 1,
                             32};
    EXPECT_EQ(argon2id(password, salt, large, {}, {}, &block), argon2id(password, salt, large));
    EXPECT_EQ(block.size(), kept);
}

TEST(KeyDerivationService, ChecksItsArgumentsBeforeAnyWork) {
    KeyDerivationService service;
    const Argon2Params small{1, 64, 1, 32};
    try {
        // One byte short of the minimum; the 16-byte salts below are accepted.
        runUntilComplete(service.deriveKey("pw", Bytes(15, 1), small));
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Salt must be at least 16 bytes");
    }
    EXPECT_THROW(runUntilComplete(service.deriveKey("", Bytes(16, 1), small)),
                 std::invalid_argument);
    const Bytes key = runUntilComplete(service.deriveKey("pw", Bytes(16, 1), small));
    EXPECT_EQ(key.size(), 32U);
    EXPECT_EQ(runUntilComplete(service.deriveKey("pw", Bytes(16, 1), small)), key);
}

TEST(KeyDerivationService, WrapsFailuresOfTheDerivation) {
    KeyDerivationService service;
    try {
        // Argon2 needs at least 8 KiB per lane.
        runUntilComplete(service.deriveKey("pw", Bytes(16, 1), Argon2Params{1, 1, 4, 32}));
        FAIL();
    } catch (const cloud_sync::KeyDerivationException& error) {
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the detail after it open.
        EXPECT_EQ(error.message().rfind("Failed to derive key from password: ", 0), 0U)
            << error.message();
    }
}

}  // namespace
}  // namespace kestrova::services
