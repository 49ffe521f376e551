// The search-model installer and its controller against the model-hub stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "embeddings/embedding_test_support.h"
#include "features/ai/embeddings/services/search_indicator_views.h"
#include "features/ai/embeddings/services/search_model_install_controller.h"
#include "features/ai/runtime/install/model_file_verification.h"
#include "standin_modelhub.h"
#include "support/temp_dir.h"

namespace kestrova::testing {
namespace {
namespace fs = std::filesystem;
using embeddings::SearchModelInstallController;
using embeddings::SearchModelInstaller;
using embeddings::SearchModelInstallState;
using S = embeddings::SearchModelInstallStatus;

// Runs the search-model installer and its controller against a local hub, then checks the files on
// disk, the hub's request log and the reported states. The fixture serves 300000 generated bytes
// and makes an installer pinned to their size and SHA-256; a test that needs another digest or
// path replaces it through makeInstaller. Success and failure are compared alike, because
// install() turns a thrown exception into an "error: " string. The controller fixture adds a
// network, a policy and a state log. makeController takes the installer current at that moment, so
// a replacement has to be made before it.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct InstallerTest : ::testing::Test {
    void SetUp() override {
        content.resize(300000);
        for (std::size_t i = 0; i < content.size(); ++i) {
            // Letters repeat with a period of 26: i = 1 gives 'h' (7) and i = 4 gives 'c' (28 % 26
            // = 2). A resume that joins at the wrong offset therefore changes the bytes, unless
            // the slip is a multiple of 26.
            content[i] = static_cast<char>('a' + i * 7 % 26);
        }
        hub.addFile("/org/search-gguf/resolve/main/search.gguf", content);
        const fs::path tmp = dir.path() / "digest";
        // The stream is a temporary, closed at the end of this statement, so all bytes are on disk
        // before the file is hashed.
        std::ofstream(tmp, std::ios::binary) << content;
        digest = *ai::sha256OfFile(tmp);
        fs::remove(tmp);
        makeInstaller(digest);
    }
    // Swaps in a new installer over the same directory, so files left by the previous one stay in
    // place until removeAll(). The expected size is taken from content in each case; only digest
    // and path vary.
    void makeInstaller(std::string sha,
                       std::string path = "/org/search-gguf/resolve/main/search.gguf") {
        installer = std::make_shared<SearchModelInstaller>(SearchModelInstaller::Options{
            dir.path() / "embeddings" / "search-model",
            {"Tiny Search", std::move(path), static_cast<std::int64_t>(content.size()),
             std::move(sha)},
            hub.baseUrl(),
            nullptr,
            [this](std::string) -> Task<void> {
                // Counts test loads across all installers of one test, since replacing the
                // installer does not reset it.
                ++testLoads;
                co_return;
            }});
    }
    // Resolved through the current installer on each call, so it follows a makeInstaller.
    fs::path model() const { return installer->modelDirectory() / "search.gguf"; }
    fs::path partial() const { return fs::path(model().string() + ".part"); }
    // Leaves the first bytes of the real content as an interrupted download would, so a correct
    // resume still matches the digest. Passing content.size() gives a complete but unfinished
    // file.
    void writePartial(std::size_t bytes) {
        fs::create_directories(installer->modelDirectory());
        std::ofstream(partial(), std::ios::binary) << content.substr(0, bytes);
    }
    std::string install() {
        try {
            return await(installer->install([](auto) {})).string();
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
    }

    // Members are destroyed in reverse order: the fixture's hold on the installer goes before the
    // hub it talks to and the directory it writes in.
    TempDir dir;
    standin::StandinModelHub hub;
    std::string content;
    std::string digest;
    std::shared_ptr<SearchModelInstaller> installer;
    int testLoads = 0;
};

TEST_F(InstallerTest, ResumesThenMarksInstalledAfterTheTestLoad) {
    writePartial(100000);
    // A sibling of the current model directory, which a successful install has to clear away.
    fs::create_directories(installer->rootDirectory() / "older-pin");
    EXPECT_EQ(install(), model().string());
    // Bytes 0 to 99999 are already held, so the range starts at offset 100000, and a single
    // request covers the rest.
    EXPECT_EQ(hub.requests(), std::vector<std::string>{"bytes=100000-"});
    // Comparing inside EXPECT_TRUE keeps two 300000-byte strings out of the failure output.
    EXPECT_TRUE(readFile(model()) == content);
    EXPECT_EQ(testLoads, 1);
    EXPECT_EQ(installer->installedModelPath(), model());
    EXPECT_FALSE(fs::exists(installer->rootDirectory() / "older-pin"));
    // Installed: nothing is fetched or loaded again.
    EXPECT_EQ(install(), model().string());
    EXPECT_EQ(testLoads, 1);
    EXPECT_EQ(hub.requests().size(), 1u);
}

TEST_F(InstallerTest, ExactSizePartialIsMovedWithoutARequestAndA200RestartsTheFile) {
    writePartial(content.size());
    EXPECT_EQ(install(), model().string());
    // With all 300000 bytes present there is nothing left to ask for; the partial is only checked
    // and renamed.
    EXPECT_TRUE(hub.requests().empty());

    // Without this the next install() would find the finished model and return before reaching the
    // hub.
    installer->removeAll();
    writePartial(1000);
    // The hub now sends the whole file despite the range request. Appending it to the 1000 bytes
    // held would give 301000, so the partial has to be started over.
    hub.setSwitches({.ignoreRange = true,
                     .status = std::nullopt,
                     .truncateAfter = std::nullopt,
                     .holdAfter = std::nullopt});
    EXPECT_EQ(install(), model().string());
    EXPECT_TRUE(readFile(model()) == content);
}

TEST_F(InstallerTest, ChecksumMismatchDeletesOnlyThatFile) {
    makeInstaller(std::string(64, '0'));
    fs::create_directories(installer->modelDirectory());
    // A neighbour in the same directory shows that the failed check removes the model file and not
    // its whole directory.
    std::ofstream(installer->modelDirectory() / "keep.txt") << "x";
    EXPECT_EQ(install(),
              "error: search.gguf does not match the published checksum. It was deleted and will "
              "download again.");
    EXPECT_FALSE(fs::exists(model()));
    EXPECT_TRUE(fs::exists(installer->modelDirectory() / "keep.txt"));
    // The checksum is tested before the load, so a file that fails it never reaches the runtime.
    EXPECT_EQ(testLoads, 0);
    EXPECT_FALSE(installer->installedModelPath());
}

TEST_F(InstallerTest, RefusalsAndAnUnpublishedDigest) {
    hub.setSwitches({.ignoreRange = false,
                     .status = 404,
                     .truncateAfter = std::nullopt,
                     .holdAfter = std::nullopt});
    // A 404 is reported as a model not yet published and names the directory, while other
    // refusals, such as the 403 below, name the file and the status.
    EXPECT_EQ(install(), "error: The search model is not published at " + hub.baseUrl() +
                             "/org/search-gguf/resolve/main/ yet.");
    hub.setSwitches({.ignoreRange = false,
                     .status = 403,
                     .truncateAfter = std::nullopt,
                     .holdAfter = std::nullopt});
    EXPECT_EQ(install(), "error: search.gguf returned HTTP 403.");
    makeInstaller("");
    EXPECT_EQ(install(), "error: Tiny Search has no published checksum.");
    // One request each for the 404 and the 403; the installer without a digest adds none.
    EXPECT_TRUE(hub.requests().size() == 2u);
}

// Without a digest in the build the file is proven against the hub's digest for the pinned
// commit, the chat models' way; every refusal installs nothing.
TEST_F(InstallerTest, WithoutABuildDigestTheHubsDigestForThePinnedCommitDecides) {
    const std::string pinned =
        "/org/search-gguf/resolve/0123456789abcdef0123456789abcdef01234567/search.gguf";
    const std::string etag = "\"" + digest + "\"";
    const std::string size = std::to_string(content.size());
    std::string tampered = content;
    // Flipping the lowest bit turns 'g' into 'f' (1000 * 7 % 26 = 6) and keeps the length, so only
    // the checksum can tell the files apart.
    tampered[1000] ^= 1;
    // Published metadata and served bytes are separate fields so that a row can make them
    // disagree.
    struct Case {
        const char* name;
        std::string path;
        std::string buildDigest;
        standin::ModelHubPublished published;
        std::string served;
        std::string outcome;  // "" installs
        bool fetched;
    };
    const std::string unproven = "error: Tiny Search has no published checksum.";
    const std::vector<Case> cases = {
        {"published", pinned, "", {etag, size}, content, "", true},
        {"branch, not a commit",
         "/org/search-gguf/resolve/main/other.gguf",
         "",
         {etag, size},
         content,
         unproven,
         false},
        {"no X-Linked-Etag", pinned, "", {std::nullopt, size}, content, unproven, false},
        {"no X-Linked-Size", pinned, "", {etag, std::nullopt}, content, unproven, false},
        {"another size", pinned, "", {etag, "12"}, content, unproven, false},
        {"tampered file",
         pinned,
         "",
         {etag, size},
         tampered,
         "error: search.gguf does not match the published checksum. It was deleted and will "
         "download again.",
         true},
        {"the build's digest wins",
         pinned,
         digest,
         {"\"" + std::string(64, 'f') + "\"", size},
         content,
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub.addFile(c.path, c.served);
        hub.setPublished(c.path, c.published);
        makeInstaller(c.buildDigest, c.path);
        // Clears the previous row's install; otherwise a model already in place could end
        // install() before the row's own conditions are tried.
        installer->removeAll();
        // The method log grows across rows, so only the entries after this mark belong to the
        // current one.
        const auto before = hub.methods().size();
        const std::string result = install();
        const auto all = hub.methods();
        const std::vector<std::string> methods(all.begin() + static_cast<std::ptrdiff_t>(before),
                                               all.end());
        // Only GET counts as fetching the file; a row refused on its metadata may still have made
        // other requests.
        EXPECT_EQ(std::count(methods.begin(), methods.end(), "GET") > 0, c.fetched);
        if (c.outcome.empty()) {
            EXPECT_EQ(result, model().string());
            // The hub's tag carries quotes, but the digest kept after an install is the bare hex,
            // the same whether it came from the hub or the build.
            EXPECT_EQ(installer->verifiedDigest(), digest);
        } else {
            EXPECT_EQ(result, c.outcome);
            EXPECT_FALSE(installer->installedModelPath());
            EXPECT_FALSE(fs::exists(model()));
        }
    }
    // A marker proven for another pinned file does not count for this one.
    hub.addFile(pinned, content);
    makeInstaller("", pinned);
    installer->removeAll();
    // Has to stop the test on failure: with nothing installed, the last expectation would hold for
    // the wrong reason.
    ASSERT_EQ(install(), model().string());
    makeInstaller("",
                  "/org/search-gguf/resolve/89abcdef0123456789abcdef0123456789abcdef/search.gguf");
    EXPECT_FALSE(installer->installedModelPath());
}

TEST(SearchModelPaths, HubPathsAreCheckedBeforeJoining) {
    using embeddings::checkedRelativePath;
    EXPECT_EQ(checkedRelativePath("a/b.gguf"), (std::vector<std::string>{"a", "b.gguf"}));
    // Empty, "." and ".." segments are refused, not normalised: "a/../b" fails although it would
    // resolve to "b".
    for (const char* bad : {"", "/etc/passwd", "../x", "a/../b", "a//b", "a/", "./a"}) {
        EXPECT_FALSE(checkedRelativePath(bad)) << bad;
    }
}

struct ControllerTest : InstallerTest {
    std::shared_ptr<SearchModelInstallController> makeController() {
        // Kept in a member because the state callback below calls pause() on it while a run is in
        // progress.
        controller =
            std::make_shared<SearchModelInstallController>(SearchModelInstallController::Ports{
                true, installer, [this] { return network; }, [this] { return policy; },
                [this](const SearchModelInstallState& s) {
                    states.push_back(s);
                    if (pauseWhenDownloading && s.status == S::downloading) {
                        // Cleared before pausing, so further downloading states, including those
                        // of the resumed run, do not pause again.
                        pauseWhenDownloading = false;
                        controller->pause();
                    }
                }});
        return controller;
    }

    // Together with the Wi-Fi-only policy this lets a run download at once. Both are read through
    // callbacks, so a test can change them between calls.
    ai::NetworkKind network = ai::NetworkKind::unmetered;
    embeddings::SearchModelDownloadPolicy policy = embeddings::SearchModelDownloadPolicy::wifiOnly;
    bool pauseWhenDownloading = false;
    std::vector<SearchModelInstallState> states;
    std::shared_ptr<SearchModelInstallController> controller;
};

TEST_F(ControllerTest, PauseThenALaterRunResumes) {
    auto c = makeController();
    pauseWhenDownloading = true;
    await(c->maybeInstall(false));
    EXPECT_EQ(c->state().status, S::waitingForNetwork);
    EXPECT_EQ(c->state().message, "Paused.");
    ASSERT_TRUE(fs::exists(partial()));
    // Where the pause lands depends on how the data arrives, so the size is only bounded here and
    // then used as the exact start of the next range.
    const auto have = fs::file_size(partial());
    EXPECT_GT(have, 0u);
    EXPECT_LT(have, content.size());

    await(c->maybeInstall(false));
    EXPECT_EQ(c->state().status, S::installed);
    EXPECT_EQ(hub.requests().back(), "bytes=" + std::to_string(have) + "-");
    bool sawVerifying = false;
    // Verifying is over by the time the run returns, so it can only be found in the recorded
    // states.
    for (const auto& s : states) {
        sawVerifying = sawVerifying || s.status == S::verifying;
    }
    EXPECT_TRUE(sawVerifying);
}

TEST_F(ControllerTest, WifiOnlyWaitsOnAMeteredNetworkUntilAsked) {
    network = ai::NetworkKind::metered;
    auto c = makeController();
    await(c->maybeInstall(false));
    EXPECT_EQ(c->state(), (SearchModelInstallState{S::waitingForNetwork, std::nullopt,
                                                   "Waiting for Wi-Fi.", std::nullopt}));
    EXPECT_TRUE(hub.requests().empty());
    network = ai::NetworkKind::offline;
    // An explicit request lifts the Wi-Fi rule but still needs a connection: offline it waits, and
    // on the metered network below it installs.
    await(c->downloadNow());
    EXPECT_EQ(c->state().message, "Waiting for a connection.");
    network = ai::NetworkKind::metered;
    await(c->downloadNow());
    EXPECT_EQ(c->state().status, S::installed);
    EXPECT_EQ(c->state().modelPath, model().string());
}

TEST_F(ControllerTest, CallsDuringARunGiveExactlyOneMoreRun) {
    network = ai::NetworkKind::metered;
    auto c = makeController();
    bool done = false;
    // Captures nothing: the lambda object is gone before the coroutine ends, while parameters live
    // on in the coroutine's frame.
    spawn([](std::shared_ptr<SearchModelInstallController> ctl, bool* flag) -> Task<void> {
        auto run = ctl->downloadNow();
        co_await std::move(run);
        *flag = true;
    }(c, &done));
    // The first run is downloading: two more calls, one of them user-asked.
    await(c->maybeInstall(false));
    await(c->maybeInstall(true));
    while (!done) {
        // Blocks until an event is ready, so the loop waits for the download without spinning.
        g_main_context_iteration(nullptr, TRUE);
    }
    // Both calls made during the first run collapse into one follow-up: 1 + 1 = 2, not 3.
    EXPECT_EQ(c->runCount(), 2);
    EXPECT_EQ(c->state().status, S::installed);
}

TEST_F(ControllerTest, UnsupportedBuildStaysUnsupported) {
    // No network, policy or state callback is supplied, so build() and even a user-asked run have
    // to settle without one.
    controller = std::make_shared<SearchModelInstallController>(
        SearchModelInstallController::Ports{false, installer, nullptr, nullptr, nullptr});
    controller->build();
    EXPECT_EQ(controller->state().status, S::unsupported);
    await(controller->maybeInstall(true));
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_EQ(controller->state().status, S::unsupported);
}

// A build without a published model stays with keyword search: no download, no failure pill.
TEST_F(ControllerTest, NoOfferedModelMeansKeywordSearchWithoutAFailure) {
    makeInstaller("");
    auto c = makeController();
    // Even an explicit request ends as unsupported here, although calling the installer directly
    // reports the missing checksum as an error.
    await(c->downloadNow());
    EXPECT_EQ(c->state().status, S::unsupported);
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_FALSE(searchModelPillView(c->state(), false).visible);
}

}  // namespace
}  // namespace kestrova::testing
