/*
 * Covers sealing and opening sync rows and media objects with AES-GCM. A row goes from JSON text
 * to ciphertext, nonce and tag in base64, next to clear fields such as table name and row id.
 * Batch calls return the good rows beside a list of failures, so a bad row does not stop the rest,
 * while media calls take one object and throw. The tests flip single bits, drop nonces or seal
 * handwritten payloads to reach each kind of failure, and run some calls through workers and
 * others directly.
 */
#include "services/encryption/sync_row_crypto.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <set>
#include <stdexcept>

#include "core/async/run_until_complete.h"
#include "core/text/base64.h"
#include "services/encryption/named_worker.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::services {
namespace {

using cloud_sync::Json;

// The ciphers here take a 32-byte key; the tests use 16 and 31 bytes to provoke a refusal.
const Bytes kKey(32, 7);

// The time is fixed, so two rows with the same id and version are equal. The title holds a
// character outside ASCII, which has to survive the trip through JSON.
SyncRow sampleRow(std::string id, std::int64_t version = 2) {
    return SyncRow("thoughts", std::move(id), Json{{"title", "Über"}, {"body", "x"}},
                   DateTime::utcFrom(2024, 5, 1, 9), false, version, "device-a");
}

// Seals any text under kKey without going through encryptSyncRows, so a test can create payloads
// that the row encoder would not write. The result authenticates correctly, and whatever is
// rejected later is rejected for its content.
EncryptedSyncRow sealPlain(const std::string& plain, const std::string& table,
                           const std::string& id) {
    const Bytes nonce = secureRandomBytes(kGcmNonceLength);
    // The text is viewed as bytes without a copy; plain outlives the call, so the pointer stays
    // valid.
    const GcmSealed sealed = aesGcmEncrypt(
        kKey, nonce, {reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
    EncryptedSyncRow row;
    row.tableName = table;
    row.rowId = id;
    row.encryptedData = text::base64Encode(sealed.cipherText);
    row.nonce = text::base64Encode(nonce);
    row.authTag = text::base64Encode(sealed.tag);
    // The time and writer set here are clear fields, which opening falls back on when the payload
    // lacks its own.
    row.updatedAt = DateTime::utcFrom(2024, 1, 1);
    row.lastWriterDeviceId = "device-b";
    return row;
}

// A value that counts how often it was copied.
struct CopyCounted {
    // One counter serves all instances, so a test has to reset it first. It is atomic because
    // copies may happen on the worker thread.
    static inline std::atomic<int> copies = 0;
    std::vector<int> payload;
    CopyCounted() = default;
    CopyCounted(const CopyCounted& other) : payload(other.payload) { ++copies; }
    // Declaring the copy operations suppresses the implicit moves. Without this line and the
    // defaulted move assignment, every move would turn into a counted copy.
    CopyCounted(CopyCounted&&) noexcept = default;
    CopyCounted& operator=(const CopyCounted& other) {
        payload = other.payload;
        ++copies;
        return *this;
    }
    CopyCounted& operator=(CopyCounted&&) noexcept = default;
};

// A page of opened rows is large: it reaches its awaiter moved, never copied, and a job's error
// still reaches it as thrown.
TEST(NamedThreadJob, HandsItsResultOverWithoutACopyAndItsErrorAsThrown) {
    CopyCounted::copies = 0;
    const CopyCounted value = runUntilComplete(runOnNamedThread("test.named", [] {
        CopyCounted made;
        made.payload.assign(1000, 7);
        return made;
    }));
    EXPECT_EQ(value.payload.size(), 1000U);
    EXPECT_EQ(CopyCounted::copies.load(), 0);
    EXPECT_THROW(runUntilComplete(runOnNamedThread(
                     "test.named", []() -> int { throw std::runtime_error("sealed wrongly"); })),
                 std::runtime_error);
}

TEST(SyncRowCrypto, RoundTripWithAFreshNonceEveryTime) {
    // Two identical rows, so any difference between the sealed forms must come from the nonce.
    const std::vector<SyncRow> rows = {sampleRow("a"), sampleRow("a")};
    const auto sealed = runUntilComplete(encryptSyncRowsInWorker(kKey, rows));
    ASSERT_EQ(sealed.rows.size(), 2U);
    EXPECT_NE(sealed.rows[0].nonce, sealed.rows[1].nonce);
    EXPECT_NE(sealed.rows[0].encryptedData, sealed.rows[1].encryptedData);
    // Base64 lengths: a 12-byte nonce takes 16 characters, and a 16-byte tag takes 24 with
    // padding.
    EXPECT_EQ(sealed.rows[0].nonce.size(), 16U);
    EXPECT_EQ(sealed.rows[0].authTag.size(), 24U);
    EXPECT_EQ(sealed.rows[0].rowVersion, 2);
    // The base version is one below the row version, here 2 - 1.
    EXPECT_EQ(sealed.rows[0].baseVersion, 1);

    const auto opened = runUntilComplete(decryptSyncRowsInWorker(sealed.rows, kKey));
    EXPECT_TRUE(opened.failures.empty());
    EXPECT_EQ(opened.rows, rows);
}

TEST(SyncRowCrypto, VersionsBelowOneSealAsOneAndZero) {
    const auto sealed = encryptSyncRows(kKey, {sampleRow("a", 0), sampleRow("b", 5)});
    // Version 0 is raised to 1 before the base is taken, so the base is 0 and not -1.
    EXPECT_EQ(sealed.rows[0].rowVersion, 1);
    EXPECT_EQ(sealed.rows[0].baseVersion, 0);
    EXPECT_EQ(sealed.rows[1].rowVersion, 5);
    EXPECT_EQ(sealed.rows[1].baseVersion, 4);
}

TEST(SyncRowCrypto, OneBadRowFailsAloneAndEmptyBatchesAnswerAtOnce) {
    auto sealed = encryptSyncRows(kKey, {sampleRow("a"), sampleRow("b"), sampleRow("c")});
    auto tag = text::base64Decode(sealed.rows[1].authTag).value();
    // Flipping one bit keeps the length and the base64 valid, so the row gets as far as the tag
    // check and fails there.
    tag[0] ^= 1;
    sealed.rows[1].authTag = text::base64Encode(tag);
    sealed.rows[2].nonce.clear();
    const auto opened = decryptSyncRows(sealed.rows, kKey);
    ASSERT_EQ(opened.rows.size(), 1U);
    EXPECT_EQ(opened.rows[0].rowId, "a");
    ASSERT_EQ(opened.failures.size(), 2U);
    EXPECT_EQ(opened.failures[0].rowId, "b");
    EXPECT_EQ(opened.failures[0].tableName, "thoughts");
    EXPECT_EQ(opened.failures[1].error, "Missing encrypted payload components");

    // A 16-byte key is reported as a failure of the row instead of being thrown.
    EXPECT_EQ(encryptSyncRows(Bytes(16, 1), {sampleRow("a")}).failures.size(), 1U);
    const auto empty = runUntilComplete(decryptSyncRowsInWorker({}, kKey));
    EXPECT_TRUE(empty.rows.empty() && empty.failures.empty());
}

// A batch large enough to be split over threads answers exactly as one pass would: rows and
// failures each in input order.
TEST(SyncRowCrypto, LargeBatchesKeepInputOrder) {
    std::vector<SyncRow> rows;
    for (int i = 0; i < 2600; ++i) {
        // Versions run from 1 to 7 and repeat, so a row delivered in the wrong place would rarely
        // go unnoticed.
        rows.push_back(sampleRow("r" + std::to_string(i), i % 7 + 1));
    }
    rows[1500].data["bad"] = "\xFF";  // cannot be written as JSON text
    auto sealed = runUntilComplete(encryptSyncRowsInWorker(kKey, rows));
    ASSERT_EQ(sealed.rows.size(), 2599U);
    ASSERT_EQ(sealed.failures.size(), 1U);
    EXPECT_EQ(sealed.failures[0].rowId, "r1500");
    // Row r1500 was not sealed, so later rows moved up by one: indices 3 and 1000 still hold r3
    // and r1000, but index 2100 holds r2101.
    for (std::size_t i : {std::size_t{3}, std::size_t{1000}, std::size_t{2100}}) {
        sealed.rows[i].nonce.clear();
    }
    const auto opened = runUntilComplete(decryptSyncRowsInWorker(sealed.rows, kKey));
    // 2600 rows, less the one that could not be sealed and the three without a nonce.
    ASSERT_EQ(opened.rows.size(), 2596U);
    ASSERT_EQ(opened.failures.size(), 3U);
    EXPECT_EQ(opened.failures[0].rowId, "r3");
    EXPECT_EQ(opened.failures[1].rowId, "r1000");
    EXPECT_EQ(opened.failures[2].rowId, "r2101");
    std::vector<SyncRow> expected = rows;
    // Erased from the back, so that the smaller indices still refer to the original numbering.
    expected.erase(expected.begin() + 2101);
    expected.erase(expected.begin() + 1500);
    expected.erase(expected.begin() + 1000);
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(opened.rows, expected);
}

// A batch keeps one cipher context per key and draws its nonces at once: every row still gets
// its own nonce, and a row whose tag fails leaves the context sound for the rows after it.
TEST(SyncRowCrypto, RowsAfterAFailedTagStillOpenAndNoNonceRepeats) {
    std::vector<SyncRow> rows;
    for (int i = 0; i < 40; ++i) {
        rows.push_back(sampleRow("r" + std::to_string(i)));
    }
    // One row far larger than its neighbours makes the payload size jump up and down again within
    // the batch.
    rows[5].data["body"] = std::string(70000, 'x');
    auto sealed = encryptSyncRows(kKey, rows);
    ASSERT_EQ(sealed.rows.size(), rows.size());
    std::set<std::string> nonces;
    for (const auto& row : sealed.rows) {
        nonces.insert(row.nonce);
    }
    // The set drops duplicates, so equal sizes mean that no nonce came up twice.
    EXPECT_EQ(nonces.size(), rows.size());
    // One tampered row is the very first and one is in the middle, so intact rows follow each of
    // them.
    for (const std::size_t bad : {std::size_t{0}, std::size_t{6}}) {
        auto cipher = text::base64Decode(sealed.rows[bad].encryptedData).value();
        cipher.back() ^= 0x20;
        sealed.rows[bad].encryptedData = text::base64Encode(cipher);
    }
    const auto opened = decryptSyncRows(sealed.rows, kKey);
    ASSERT_EQ(opened.failures.size(), 2U);
    EXPECT_EQ(opened.failures[0].rowId, "r0");
    // The text is that of a default AuthenticationError, which shows that the row failed at the
    // tag and not while decoding.
    EXPECT_EQ(opened.failures[0].error, AuthenticationError().what());
    EXPECT_EQ(opened.failures[1].rowId, "r6");
    std::vector<SyncRow> expected = rows;
    // The higher index goes first, since erasing row 0 would shift row 6 to index 5.
    expected.erase(expected.begin() + 6);
    expected.erase(expected.begin());
    EXPECT_EQ(opened.rows, expected);
    // A key of the wrong length lists every row, for either direction.
    EXPECT_EQ(decryptSyncRows(sealed.rows, Bytes(31, 1)).failures.size(), rows.size());
}

TEST(AesGcmContextTest, ManyMessagesUnderOneKeyMatchTheOneShotCipher) {
    AesGcmContext sealer(kKey, AesGcmContext::Direction::encrypt);
    AesGcmContext opener(kKey, AesGcmContext::Direction::decrypt);
    // The sizes cover no data, less than one 16-byte block, one byte more than a block, and many
    // blocks.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{5000}}) {
        const Bytes plain(size, static_cast<std::uint8_t>(size));
        const Bytes nonce = secureRandomBytes(kGcmNonceLength);
        Bytes cipher(size);
        std::array<std::uint8_t, kGcmTagLength> tag{};
        sealer.encrypt(nonce, plain, cipher.data(), tag);
        // The nonce is reused on purpose. GCM output is fixed by key, nonce and text, so both ways
        // must agree byte for byte.
        const GcmSealed once = aesGcmEncrypt(kKey, nonce, plain);
        EXPECT_EQ(cipher, once.cipherText);
        EXPECT_EQ(tag, once.tag);
        auto badTag = tag;
        badTag[3] ^= 1;
        Bytes opened(size);
        // The failing call comes first, so the successful one after it also shows that the context
        // recovers from a bad tag.
        EXPECT_THROW(opener.decrypt(nonce, cipher, badTag, opened.data()), AuthenticationError);
        opener.decrypt(nonce, cipher, tag, opened.data());
        EXPECT_EQ(opened, plain);
    }
    Bytes out(4);
    // The kinds of error differ: a tag of the wrong length counts as failed authentication, a
    // nonce of the wrong length as a bad argument, and encrypting with a context made for
    // decryption as a logic error.
    EXPECT_THROW(opener.decrypt(Bytes(12, 0), out, Bytes(15, 0), out.data()), AuthenticationError);
    EXPECT_THROW(opener.decrypt(Bytes(8, 0), out, Bytes(16, 0), out.data()), std::invalid_argument);
    std::array<std::uint8_t, kGcmTagLength> tag{};
    EXPECT_THROW(opener.encrypt(Bytes(12, 0), out, out.data(), tag), std::logic_error);
    EXPECT_THROW(AesGcmContext(Bytes(16, 0), AesGcmContext::Direction::encrypt),
                 std::invalid_argument);
}

TEST(SyncRowCrypto, OlderPlaintextFormUsesTheClearFieldsAsFallbacks) {
    const auto opened = decryptSyncRows(
        {sealPlain(R"({"title":"Old","updated_at":"2024-02-03T00:00:00Z","version":"3"})",
                   "thoughts", "s9")},
        kKey);
    ASSERT_EQ(opened.rows.size(), 1U);
    const SyncRow& row = opened.rows[0];
    EXPECT_EQ(row.tableName, "thoughts");
    EXPECT_EQ(row.rowId, "s9");
    // The payload holds the version as text, which is read as the number 3.
    EXPECT_EQ(row.version, 3);
    // The payload's own time takes precedence over the envelope's 1 January. Table, row id and
    // writer are missing from the payload, so they come from the envelope.
    EXPECT_EQ(row.updatedAt, DateTime::utcFrom(2024, 2, 3));
    EXPECT_EQ(row.data["title"], "Old");
    EXPECT_EQ(row.lastWriterDeviceId, "device-b");
}

TEST(SyncRowCrypto, PayloadsThatAreNotRowsOfThisEnvelopeAreRejected) {
    // A complete, correctly sealed row that is then put under another row's id. Its tag is valid,
    // so only comparing the identity inside with the envelope can catch the exchange.
    const std::string otherRow = cloud_sync::compactJson(sampleRow("other").toJson());
    const auto opened = decryptSyncRows(
        {sealPlain(otherRow, "thoughts", "mine"), sealPlain("[1,2]", "thoughts", "list"),
         sealPlain(R"({"table_name":"rivers","title":"moved"})", "thoughts", "t")},
        kKey);
    EXPECT_TRUE(opened.rows.empty());
    ASSERT_EQ(opened.failures.size(), 3U);
    EXPECT_EQ(opened.failures[0].error, "Decrypted row identity does not match its envelope");
    EXPECT_EQ(opened.failures[1].error, "Decrypted payload is not a JSON object");
    // This payload names only a table and no id; one differing part is enough to reject it.
    EXPECT_EQ(opened.failures[2].error, "Decrypted row identity does not match its envelope");
}

TEST(MediaCrypto, ObjectLayoutAndRoundTrip) {
    const Bytes file = {1, 2, 3, 4, 5};
    const Bytes object = runUntilComplete(encryptMediaInWorker(file, kKey));
    // The 29 extra bytes are one version byte, a 12-byte nonce and a 16-byte tag, so 5 bytes of
    // file give an object of 34.
    ASSERT_EQ(object.size(), file.size() + 29);
    EXPECT_EQ(object[0], 0x01);
    EXPECT_EQ(runUntilComplete(decryptMediaInWorker(sha256Hex(file), kKey, object)), file);
    // An empty file is valid: its object consists of the 29 extra bytes alone and opens to
    // nothing.
    EXPECT_TRUE(decryptMedia(std::nullopt, kKey, encryptMedia({}, kKey)).empty());
}

TEST(MediaCrypto, MalformedObjectsFailWithTheirMessages) {
    const Bytes object = encryptMedia(Bytes{9, 9}, kKey);
    Bytes version2 = object;
    // The first byte is the format version, and a value other than 1 is named in the error.
    version2[0] = 2;
    Bytes tampered = object;
    tampered.back() ^= 0x80;
    std::string upper = sha256Hex(Bytes{9, 9});
    for (char& c : upper) {
        // The cast matters because toupper is undefined for negative char values.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct Case {
        Bytes object;
        std::optional<std::string> hash;
        std::string message;
    };
    // 28 bytes is one short of the smallest possible object. The upper-case digest belongs to the
    // right content but is still refused, because hashes are compared with their case.
    const std::vector<Case> cases = {
        {Bytes(28, 1), std::nullopt, "Encrypted media payload is truncated"},
        {version2, std::nullopt, "Unsupported encrypted media payload version: 2"},
        {object, upper, "Downloaded media hash mismatch"},
    };
    for (const Case& c : cases) {
        try {
            decryptMedia(c.hash, kKey, c.object);
            ADD_FAILURE() << c.message;
        } catch (const cloud_sync::SyncFormatException& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    // Kept out of the table because damage to the sealed bytes raises AuthenticationError, which
    // the catch above does not handle.
    EXPECT_THROW(runUntilComplete(decryptMediaInWorker(std::nullopt, kKey, tampered)),
                 AuthenticationError);
    // A blank expected hash skips the check.
    EXPECT_EQ(decryptMedia("  ", kKey, object), (Bytes{9, 9}));
}

}  // namespace
}  // namespace kestrova::services
