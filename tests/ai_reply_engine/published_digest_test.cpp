// Installing a model whose build carries no digest: the hub's published digest and size for the
// pinned file decide, each refusal leaves nothing installed and says why on the model's card,
// and the verified digest stays with the model.
#include <gtest/gtest.h>

#include <fstream>

#include "core/async/run_until_complete.h"
#include "features/ai/runtime/install/model_file_verification.h"
#include "features/ai/runtime/install/published_model_digest.h"
#include "features/ai/runtime/models/local_model_load_history.h"
#include "features/ai/runtime/services/local_model_downloads_controller.h"
#include "standin_modelhub.h"
#include "support/gguf_shaped_bytes.h"
#include "support/temp_dir.h"

namespace kestrova::ai {
namespace {
namespace fs = std::filesystem;
using S = LocalModelDownloadStatus;

// Forty lower-case hex digits, the only commit form that pinnedCommitOf accepts. A shorter or
// upper-case value here would make the downloads that should succeed end in kNoChecksum.
constexpr const char* kCommit = "0123456789abcdef0123456789abcdef01234567";
// Compared whole with the card's message. This one covers a refusal before the transfer, whether
// the address, the hub's answer or the connection is at fault; kMismatch covers bytes that arrived
// but hashed differently.
constexpr const char* kNoChecksum = "Orvel has no published checksum.";
constexpr const char* kMismatch =
    "Orvel did not match its published checksum, so it was removed. Retry to download a clean "
    "copy.";

std::string pinnedPath() {
    return std::string("/kestrova/Tiny-GGUF/resolve/") + kCommit + "/tiny.gguf";
}

// Tests steer the install by assigning address and buildDigest after SetUp. The catalog callback
// reads both fields through this whenever it is called, so a change shows in the next catalog
// lookup without rebuilding the installer.
struct PublishedDigestTest : ::testing::Test {
    void SetUp() override {
        // A fixed pattern, so each run hashes the same bytes: index 7 gives 'h', index 8 gives
        // 'q', index 14 gives 'o'.
        content = kestrova::testing::ggufShapedBytes(70000, [](std::size_t i) {
            return i % 7 == 0 ? static_cast<char>('a' + i % 26) : 'q';
        });
        hub.addFile(pinnedPath(), content);
        // The stream is a temporary, so it is flushed and closed at the end of this statement. A
        // named stream could still hold unwritten bytes when the next line hashes the file.
        std::ofstream(dir.path() / "copy", std::ios::binary) << content;
        digest = *sha256OfFile(dir.path() / "copy");
        address = hub.baseUrl() + pinnedPath();
        store = std::make_shared<GgufModelStore>(dir.path() / "llama_models", nullptr);
        installer = std::make_shared<ModelInstallationService>(store, [this] {
            auto catalog = localChatModelCatalog();
            catalog[0].fileName = "tiny.gguf";
            catalog[0].fileSizeBytes = static_cast<std::int64_t>(content.size());
            catalog[0].downloadUrl = address;
            catalog[0].sha256 = buildDigest;
            return catalog;
        });
        // A fixed answer keeps the test machine's own hardware out of the result. The lambda
        // captures nothing, so its coroutine does not depend on the closure staying alive.
        controller = std::make_shared<LocalModelDownloadsController>(
            installer, []() -> Task<std::vector<LocalModelLevel>> {
                co_return std::vector<LocalModelLevel>{
                    {"minicpm5-1b", LocalModelCompatibilityLevel::recommended}};
            });
    }
    fs::path modelPath() const { return dir.path() / "llama_models" / "tiny.gguf"; }
    // Blocks until the task has finished, so the state returned is the final one. A refused
    // install shows up as an error status with a message.
    LocalModelDownloadState download() {
        runUntilComplete(controller->ensureDownload("minicpm5-1b"));
        return controller->stateFor("minicpm5-1b");
    }
    // The list is held in a local so that begin and end belong to the same vector.
    bool anyGet() const {
        const auto methods = hub.methods();
        return std::find(methods.begin(), methods.end(), "GET") != methods.end();
    }
    // Looks for each trace an install can leave: the model, its partial download, the pending
    // marker and the kept digest. The last check needs buildDigest to be empty, because a digest
    // from the build would show up in the entry even with nothing installed.
    void expectNothingInstalled() {
        EXPECT_FALSE(fs::exists(modelPath()));
        EXPECT_FALSE(fs::exists(modelPath().string() + ".part"));
        EXPECT_FALSE(fs::exists(verificationPendingMarker(modelPath())));
        EXPECT_FALSE(fs::exists(modelPath().string() + kVerifiedDigestSuffix));
        EXPECT_EQ(installer->requireChatModel("minicpm5-1b").sha256, "");
    }

    // Members are destroyed in reverse order, so the fixture lets go of controller, installer and
    // store before the strings their callback reads, and before the hub and the directory.
    kestrova::testing::TempDir dir;
    standin::StandinModelHub hub;
    std::string content;
    std::string digest;
    std::string address;
    std::string buildDigest;
    std::shared_ptr<GgufModelStore> store;
    std::shared_ptr<ModelInstallationService> installer;
    std::shared_ptr<LocalModelDownloadsController> controller;
};

TEST_F(PublishedDigestTest, TheHubsDigestAdmitsTheFileAndStaysWithTheModel) {
    // Has to be read before the download, while the entry has no digest; afterwards the key is
    // built from the verified one.
    const std::string keyBefore = modelBuildKey(installer->requireChatModel("minicpm5-1b"));
    const auto state = download();
    ASSERT_EQ(state.status, S::ready) << state.message.value_or("");
    // HEAD obtains the published digest and size, then GET fetches the bytes. The exact list also
    // catches a repeated or extra request.
    EXPECT_EQ(hub.methods(), (std::vector<std::string>{"HEAD", "GET"}));
    const LocalChatModel entry = installer->requireChatModel("minicpm5-1b");
    EXPECT_EQ(entry.sha256, digest);
    EXPECT_EQ(modelBuildKey(entry), digest + "@0.17.1");
    EXPECT_NE(modelBuildKey(entry), keyBefore);
    EXPECT_EQ(runUntilComplete(installer->checkIntegrity("minicpm5-1b")),
              LocalModelIntegrityStatus::ready);

    // The kept digest counts only for the file it was verified at.
    address = hub.baseUrl() + "/kestrova/Tiny-GGUF/resolve/" +
              "fedcba9876543210fedcba9876543210fedcba98/tiny.gguf";
    EXPECT_EQ(installer->requireChatModel("minicpm5-1b").sha256, "");

    // The catalog still names the other commit here, so removal has to clear the kept digest even
    // though it no longer counts for the entry.
    runUntilComplete(controller->remove("minicpm5-1b"));
    EXPECT_FALSE(fs::exists(modelPath().string() + kVerifiedDigestSuffix));
}

TEST_F(PublishedDigestTest, ADigestInTheBuildWinsOverTheHubs) {
    buildDigest = digest;
    // Well formed but wrong for the content: had the hub's digest been used, the download would
    // have ended in kMismatch.
    hub.setPublished(pinnedPath(), {std::string(64, 'e'), std::to_string(content.size())});
    const auto state = download();
    ASSERT_EQ(state.status, S::ready) << state.message.value_or("");
    // With a digest in the build there is nothing to ask the hub, so no HEAD is sent.
    EXPECT_EQ(hub.methods(), std::vector<std::string>{"GET"});
    EXPECT_EQ(installer->requireChatModel("minicpm5-1b").sha256, digest);
}

TEST_F(PublishedDigestTest, EveryDoubtAboutThePublishedFileInstallsNothing) {
    // Both values are right for the content, so a published case spoils one thing at a time: "no
    // etag" keeps the true size, and "hub size differs" keeps the true digest but claims one byte
    // more.
    const std::string size = std::to_string(content.size());
    const std::string quoted = "\"" + digest + "\"";
    // Before any byte of the model is fetched.
    const std::vector<std::tuple<std::string, std::string, std::optional<int>,
                                 std::optional<standin::ModelHubPublished>>>
        cases = {
            {"branch address", "/kestrova/Tiny-GGUF/resolve/main/tiny.gguf", {}, {}},
            {"short commit", "/kestrova/Tiny-GGUF/resolve/0123456/tiny.gguf", {}, {}},
            {"upper-case commit",
             "/kestrova/Tiny-GGUF/resolve/0123456789ABCDEF0123456789ABCDEF01234567/tiny.gguf",
             {},
             {}},
            {"no resolve segment", "/kestrova/Tiny-GGUF/tiny.gguf", {}, {}},
            {"not found", pinnedPath(), 404, {}},
            {"server error", pinnedPath(), 500, {}},
            {"no etag", pinnedPath(), {}, standin::ModelHubPublished{std::nullopt, size}},
            {"no size", pinnedPath(), {}, standin::ModelHubPublished{quoted, std::nullopt}},
            {"git object etag",
             pinnedPath(),
             {},
             standin::ModelHubPublished{"\"" + std::string(40, 'a') + "\"", size}},
            {"upper-case digest",
             pinnedPath(),
             {},
             standin::ModelHubPublished{"\"" + std::string(64, 'A') + "\"", size}},
            {"hub size differs",
             pinnedPath(),
             {},
             standin::ModelHubPublished{quoted, std::to_string(content.size() + 1)}},
            {"size no number", pinnedPath(), {}, standin::ModelHubPublished{quoted, "70k"}},
        };
    for (const auto& [name, path, status, published] : cases) {
        SCOPED_TRACE(name);
        hub.addFile(pinnedPath(), content);
        // The file is served at the odd addresses too, so those cases are refused for the form of
        // the address and not because the file is missing.
        hub.addFile(path, content);
        if (published) {
            hub.setPublished(path, *published);
        }
        standin::ModelHubSwitches switches;
        switches.status = status;
        hub.setSwitches(switches);
        address = hub.baseUrl() + path;
        const auto state = download();
        EXPECT_EQ(state.status, S::error);
        EXPECT_EQ(state.message.value_or(""), kNoChecksum);
        // Checks for GET alone, since some refusals can come only after a HEAD while others can be
        // decided from the address.
        EXPECT_FALSE(anyGet());
        expectNothingInstalled();
        hub.setSwitches({});
    }
}

TEST_F(PublishedDigestTest, AHubThatDoesNotAnswerInstallsNothing) {
    std::string closed;
    {
        // The hub is destroyed at the end of this block, which leaves a well-formed address that
        // nothing serves.
        standin::StandinModelHub gone;
        closed = gone.baseUrl();
    }
    address = closed + pinnedPath();
    const auto state = download();
    EXPECT_EQ(state.status, S::error);
    EXPECT_EQ(state.message.value_or(""), kNoChecksum);
    expectNothingInstalled();
}

TEST_F(PublishedDigestTest, AFileThatDiffersFromThePublishedDigestIsRemoved) {
    std::string other = content;
    // Changes one byte whatever it was and keeps the length, so the published size still fits and
    // only the hash of the downloaded bytes can reveal the difference.
    other[100] = other[100] == 'x' ? 'y' : 'x';
    hub.addFile(pinnedPath(), other);
    hub.setPublished(pinnedPath(), {"\"" + digest + "\"", std::to_string(content.size())});
    const auto state = download();
    EXPECT_EQ(state.status, S::error);
    EXPECT_EQ(state.message.value_or(""), kMismatch);
    expectNothingInstalled();
}

TEST(PinnedCommitOf, OnlyAFullLowerCaseCommitPinsAnAddress) {
    const std::string commit(40, 'c');
    // The commit must fill the whole segment after resolve and be followed by a file name. Adding
    // "0" makes 41 characters, which is refused and not cut to the first 40; a trailing slash with
    // no name after it is refused as well.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"https://hub.example/o/r/resolve/" + commit + "/f.gguf", commit},
        {"https://hub.example/o/r/resolve/" + commit + "/sub/f.gguf", commit},
        {"https://hub.example/o/r/resolve/" + commit + "/", std::nullopt},
        {"https://hub.example/o/r/resolve/" + commit, std::nullopt},
        {"https://hub.example/o/r/resolve/v1.0/f.gguf", std::nullopt},
        {"https://hub.example/o/r/resolve/" + commit + "0/f.gguf", std::nullopt},
        {"https://hub.example/o/r/blob/" + commit + "/f.gguf", std::nullopt},
    };
    for (const auto& [address, expected] : cases) {
        EXPECT_EQ(pinnedCommitOf(address), expected) << address;
    }
}

TEST(DigestOfLinkedEtag, TakesOffQuotesAndTheWeakMark) {
    const std::string digest(64, 'd');
    EXPECT_EQ(digestOfLinkedEtag("\"" + digest + "\""), digest);
    EXPECT_EQ(digestOfLinkedEtag("W/\"" + digest + "\""), digest);
    EXPECT_EQ(digestOfLinkedEtag(" " + digest + " "), digest);
    // Length and alphabet are tested apart: this value has 63 valid digits, the next has 64
    // characters but ends in 'g', which is not hex.
    EXPECT_EQ(digestOfLinkedEtag("\"" + digest.substr(1) + "\""), std::nullopt);
    EXPECT_EQ(digestOfLinkedEtag("\"" + std::string(63, 'd') + "g\""), std::nullopt);
    EXPECT_EQ(digestOfLinkedEtag(""), std::nullopt);
}

}  // namespace
}  // namespace kestrova::ai
