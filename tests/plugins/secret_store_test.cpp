// The secret store against the real keyring of the test session (gnome-keyring on a private bus).
#include "plugin_test_support.h"
#include "secret_store/keyring_secret_store.h"

#include <cstdlib>

namespace kestrova::platform::plugin {
namespace {

using test::Captured;

// Runs the keyring store through whole round trips, with each test starting from an empty store.
// The store answers through callbacks, so the fixture's static helpers start a call, run the main
// loop until the answer is in and return it as a plain value. They take the store as an argument,
// which lets a test work with a second one under another name. The last test leaves the helpers
// aside to see when the answers arrive.
class SecretStoreTest : public ::testing::Test {
  protected:
    // Entries stay in the keyring after a store object is gone, so leftovers of an earlier test
    // are removed first; the counts and empty checks below rely on it.
    void SetUp() override {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            GTEST_SKIP() << "needs the session bus with a keyring (scripts/run-tests)";
        }
        ASSERT_TRUE(deleteAll(store).ok()) << deleteAll(store).error().message;
    }

    // The answer is copied out because done ends with this call. When none comes in time, wait()
    // throws instead of returning.
    static PlatformStatus write(SecretStore& s, const std::string& key, const std::string& value) {
        Captured<PlatformStatus> done;
        s.write(key, value, done.callback());
        return done.wait();
    }
    // Two layers come back: an error when the call failed, and an empty optional when it worked
    // but the key is absent.
    static PlatformResult<std::optional<std::string>> read(SecretStore& s, const std::string& key) {
        Captured<PlatformResult<std::optional<std::string>>> done;
        s.read(key, done.callback());
        return done.wait();
    }
    static PlatformStatus deleteKey(SecretStore& s, const std::string& key) {
        Captured<PlatformStatus> done;
        s.deleteKey(key, done.callback());
        return done.wait();
    }
    static PlatformResult<bool> contains(SecretStore& s, const std::string& key) {
        Captured<PlatformResult<bool>> done;
        s.containsKey(key, done.callback());
        return done.wait();
    }
    static PlatformResult<std::map<std::string, std::string>> readAll(SecretStore& s) {
        Captured<PlatformResult<std::map<std::string, std::string>>> done;
        s.readAll(done.callback());
        return done.wait();
    }
    static PlatformStatus deleteAll(SecretStore& s) {
        Captured<PlatformStatus> done;
        s.deleteAll(done.callback());
        return done.wait();
    }

    KeyringSecretStore store;
};

TEST_F(SecretStoreTest, WriteReadOverwriteAndDelete) {
    ASSERT_TRUE(write(store, "encryption_password", "first").ok());
    EXPECT_EQ(read(store, "encryption_password").value(), "first");
    EXPECT_TRUE(contains(store, "encryption_password").value());

    ASSERT_TRUE(write(store, "encryption_password", "second").ok());
    EXPECT_EQ(read(store, "encryption_password").value(), "second");
    EXPECT_EQ(readAll(store).value().size(), 1u) << "an overwrite keeps one entry";

    ASSERT_TRUE(deleteKey(store, "encryption_password").ok());
    EXPECT_EQ(read(store, "encryption_password").value(), std::nullopt);
    EXPECT_FALSE(contains(store, "encryption_password").value());
    EXPECT_TRUE(deleteKey(store, "encryption_password").ok()) << "deleting an absent key";
}

TEST_F(SecretStoreTest, MissingKeyIsAbsentNotAnError) {
    auto result = read(store, "never_written");
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_FALSE(result.value().has_value());
}

TEST_F(SecretStoreTest, ValuesComeBackByteForByte) {
    // The explicit length of 12 counts 6 + 1 + 5 bytes; without it the string would end at the
    // NUL. The empty value must come back as present but empty, and the long one has 65536 bytes.
    const std::pair<std::string, std::string> entries[] = {
        {"unicode", "pässwörd 🔑 密码 — ✓"},
        {"json", R"({"key":"q0Zx+/==","iterations":3})"},
        {"embedded_nul", std::string("before\0after", 12)},
        {"empty", ""},
        {"long", std::string(64 * 1024, 'x')},
        {"ключ 🔑", "unicode key"},
    };
    for (const auto& [key, value] : entries) {
        ASSERT_TRUE(write(store, key, value).ok()) << key;
    }
    for (const auto& [key, value] : entries) {
        auto result = read(store, key);
        ASSERT_TRUE(result.ok()) << key;
        ASSERT_TRUE(result.value().has_value()) << key;
        EXPECT_EQ(*result.value(), value) << key;
    }
}

TEST_F(SecretStoreTest, ReadAllAndDeleteAllTouchOnlyThisAppsEntries) {
    KeyringSecretStore other("app.kestrova.test.Other");
    // This key is written only to the other store, so finding it through store would show that the
    // two are mixed up.
    ASSERT_TRUE(write(other, "encryption_password", "not ours").ok());
    ASSERT_TRUE(write(store, "encryption_salt", "c2FsdA==").ok());
    ASSERT_TRUE(write(store, "is_cloud_sync_enabled", "false").ok());

    auto all = readAll(store);
    ASSERT_TRUE(all.ok()) << all.error().message;
    EXPECT_EQ(all.value(),
              (std::map<std::string, std::string>{{"encryption_salt", "c2FsdA=="},
                                                  {"is_cloud_sync_enabled", "false"}}));

    ASSERT_TRUE(deleteAll(store).ok());
    EXPECT_TRUE(readAll(store).value().empty());
    EXPECT_EQ(read(other, "encryption_password").value(), "not ours");
    EXPECT_EQ(read(store, "encryption_password").value(), std::nullopt);
    // SetUp clears only store, so the second store's entry has to be removed here.
    ASSERT_TRUE(deleteAll(other).ok());
}

TEST_F(SecretStoreTest, BadKeysAreRefusedWithoutTouchingTheKeyring) {
    // An empty key, and one with bytes that can't occur in UTF-8.
    for (const std::string& key : {std::string(), std::string("bad\xff\xfe")}) {
        auto readResult = read(store, key);
        ASSERT_FALSE(readResult.ok());
        EXPECT_EQ(readResult.error().code, "invalid_argument");
        auto writeResult = write(store, key, "value");
        ASSERT_FALSE(writeResult.ok());
        EXPECT_EQ(writeResult.error().code, "invalid_argument");
    }
    EXPECT_TRUE(readAll(store).value().empty());
}

TEST_F(SecretStoreTest, AnswersArriveLaterOnTheMainLoop) {
    Captured<PlatformStatus> written;
    store.write("k", "v", written.callback());
    EXPECT_FALSE(written.arrived());
    ASSERT_TRUE(written.wait().ok());

    // Many calls at once are all answered, each once.
    std::vector<Captured<PlatformResult<std::optional<std::string>>>> reads(20);
    // Each callback keeps a pointer to its element, so the vector has its full size before the
    // first read and must not grow while answers are due.
    for (auto& r : reads)
        store.read("k", r.callback());
    for (auto& r : reads) {
        EXPECT_EQ(r.wait().value(), "v");
        EXPECT_EQ(r.calls, 1);
    }
}

}  // namespace
}  // namespace kestrova::platform::plugin
