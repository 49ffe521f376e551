#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>

#include "core/async/run_until_complete.h"
#include "features/ai/runtime/install/model_file_verification.h"
#include "features/ai/runtime/services/local_model_downloads_controller.h"
#include "features/ai/runtime/services/model_status_texts.h"
#include "gguf_gen/gguf_writer.h"
#include "manual_clock.h"
#include "standin_modelhub.h"
#include "support/drain_tasks.h"
#include "support/gguf_shaped_bytes.h"
#include "support/temp_dir.h"

namespace kestrova::ai {
namespace {
namespace fs = std::filesystem;
using S = LocalModelDownloadStatus;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct DownloadsTest : ::testing::Test {
    void SetUp() override {
        content = kestrova::testing::ggufShapedBytes(
            300000, [](std::size_t i) { return static_cast<char>('a' + i % 26); });
        hub.addFile("/m/tiny.gguf", content);
        const fs::path tmp = dir.path() / "digest";
        std::ofstream(tmp, std::ios::binary) << content;
        digest = *sha256OfFile(tmp);
        store = std::make_shared<GgufModelStore>(dir.path() / "llama_models", nullptr);
        installer = std::make_shared<ModelInstallationService>(store, [this] {
            auto catalog = localChatModelCatalog();
            catalog[0].fileName = "tiny.gguf";
            catalog[0].fileSizeBytes = static_cast<std::int64_t>(content.size());
            catalog[0].downloadUrl = hub.baseUrl() + "/m/tiny.gguf";
            catalog[0].sha256 = digest;
            return catalog;
        });
        controller = std::make_shared<LocalModelDownloadsController>(
            installer, []() -> Task<std::vector<LocalModelLevel>> {
                co_return std::vector<LocalModelLevel>{
                    {"minicpm5-1b", LocalModelCompatibilityLevel::recommended},
                    {"minicpm5-2b", LocalModelCompatibilityLevel::unsupported}};
            });
        controller->setListener([this](const std::string& id) {
            if (id == "minicpm5-1b") {
                seen.push_back(controller->stateFor(id));
            }
        });
    }
    fs::path modelPath() const { return dir.path() / "llama_models" / "tiny.gguf"; }
    fs::path partialPath() const { return fs::path(modelPath().string() + ".part"); }
    LocalModelDownloadState download() {
        runUntilComplete(controller->ensureDownload("minicpm5-1b"));
        return controller->stateFor("minicpm5-1b");
    }

    kestrova::testing::TempDir dir;
    standin::StandinModelHub hub;
    std::string content;
    std::string digest;
    std::shared_ptr<GgufModelStore> store;
    std::shared_ptr<ModelInstallationService> installer;
    std::shared_ptr<LocalModelDownloadsController> controller;
    std::vector<LocalModelDownloadState> seen;
};

TEST_F(DownloadsTest, ResumesAPartialFileWithARangeRequest) {
    fs::create_directories(modelPath().parent_path());
    std::ofstream(partialPath(), std::ios::binary) << content.substr(0, 100000);
    const auto state = download();
    EXPECT_EQ(state.status, S::ready) << state.message.value_or("");
    EXPECT_EQ(hub.requests(), std::vector<std::string>{"bytes=100000-"});
    EXPECT_TRUE(readFile(modelPath()) == content);
    EXPECT_FALSE(fs::exists(partialPath()));
    EXPECT_FALSE(fs::exists(verificationPendingMarker(modelPath())));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front().status, S::downloading);
    EXPECT_EQ(seen[seen.size() - 2].status, S::verifying);
}

TEST_F(DownloadsTest, StartsOverWhenTheServerIgnoresTheRange) {
    fs::create_directories(modelPath().parent_path());
    std::ofstream(partialPath(), std::ios::binary) << "garbage-garbage";
    hub.setSwitches({true, std::nullopt, std::nullopt, std::nullopt});
    const auto state = download();
    EXPECT_EQ(state.status, S::ready)
        << state.message.value_or("") << ::testing::PrintToString(hub.requests());
    EXPECT_TRUE(readFile(modelPath()) == content);
    // The shown percent never goes back within one download.
    int last = 0;
    for (const auto& state : seen) {
        EXPECT_GE(state.percent, last);
        last = state.percent;
    }
}

TEST_F(DownloadsTest, ShortBodyAndRefusalsLeaveErrors) {
    hub.setSwitches({false, std::nullopt, 1000, std::nullopt});
    auto state = download();
    EXPECT_EQ(state.status, S::error);
    EXPECT_EQ(state.message, "The download stopped at 1 KB of 293 KB. Retry to go on from there.");
    EXPECT_TRUE(fs::exists(partialPath()));  // kept for a resume

    hub.setSwitches({false, 403, std::nullopt, std::nullopt});
    state = download();
    EXPECT_EQ(state.message,
              "The AI download request was rejected by the server. The download may be "
              "unavailable or require separate access.");
}

TEST_F(DownloadsTest, DigestMismatchRemovesFilePartialAndMarker) {
    digest = std::string(64, '0');
    const auto state = download();
    EXPECT_EQ(state.status, S::error);
    EXPECT_EQ(state.message,
              "Orvel did not match its published checksum, so it was removed. Retry to download a "
              "clean copy.");
    EXPECT_FALSE(fs::exists(modelPath()));
    EXPECT_FALSE(fs::exists(partialPath()));
    EXPECT_FALSE(fs::exists(verificationPendingMarker(modelPath())));
}

TEST_F(DownloadsTest, MarkerPresentVerifiesWithoutDownloading) {
    fs::create_directories(modelPath().parent_path());
    std::ofstream(modelPath(), std::ios::binary) << content;
    runUntilComplete(writeVerificationPendingMarker(modelPath()));
    runUntilComplete(controller->refresh("minicpm5-1b"));
    EXPECT_EQ(controller->stateFor("minicpm5-1b").message,
              "Verification of Orvel did not finish. Retry to complete the check.");
    EXPECT_EQ(download().status, S::ready);
    EXPECT_TRUE(hub.requests().empty());
    runUntilComplete(controller->remove("minicpm5-1b"));
    EXPECT_EQ(controller->stateFor("minicpm5-1b").status, S::notInstalled);
    EXPECT_FALSE(fs::exists(modelPath()));
}

// A file of the catalogue's size that was never read whole (put there by hand, or changed after
// its install) is read before it is offered for a load: random weights behind a model's header
// fail the digest, and the download offered replaces them. A shorter file is a download cut
// short, not a newer build.
TEST_F(DownloadsTest, AFileIsReadWholeBeforeItIsOfferedForALoad) {
    fs::create_directories(modelPath().parent_path());
    std::mt19937 random(7);
    const std::string noise = kestrova::testing::ggufShapedBytes(
        content.size(), [&random](std::size_t) { return static_cast<char>(random()); });
    std::ofstream(modelPath(), std::ios::binary) << noise;
    runUntilComplete(controller->refresh("minicpm5-1b"));
    EXPECT_EQ(controller->stateFor("minicpm5-1b").message,
              "Orvel failed its integrity check. Retry to download a clean copy.");
    EXPECT_EQ(download().status, S::ready);
    EXPECT_TRUE(readFile(modelPath()) == content);
    EXPECT_EQ(runUntilComplete(installer->checkIntegrity("minicpm5-1b")),
              LocalModelIntegrityStatus::ready);

    // Damaged in place after its install: same size, a later modification time.
    {
        std::fstream file(modelPath(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(1000);
        file.put('#');
    }
    fs::last_write_time(modelPath(), fs::last_write_time(modelPath()) + std::chrono::seconds(2));
    EXPECT_EQ(runUntilComplete(installer->checkIntegrity("minicpm5-1b")),
              LocalModelIntegrityStatus::corrupted);

    std::ofstream(modelPath(), std::ios::binary | std::ios::trunc) << content.substr(0, 1000);
    runUntilComplete(controller->refresh("minicpm5-1b"));
    EXPECT_EQ(controller->stateFor("minicpm5-1b").message,
              "Orvel has an incomplete download. Retry to replace it.");
}

TEST_F(DownloadsTest, ACheckThatTakesTooLongEndsInAnErrorAndItsLateAnswerIsDropped) {
    // A file of the catalogue's size without its marker is read whole on a worker.
    fs::create_directories(modelPath().parent_path());
    std::ofstream(modelPath(), std::ios::binary) << content;
    auto clock = std::make_shared<testing::ManualClock>();
    controller->setClock(clock);
    bool done = false;
    spawn(
        [](std::shared_ptr<LocalModelDownloadsController> c, bool* finished) -> Task<void> {
            co_await c->refresh("minicpm5-1b");
            *finished = true;
        }(controller, &done),
        "refresh");
    ASSERT_FALSE(done);  // waiting on the worker
    EXPECT_EQ(controller->stateFor("minicpm5-1b").status, S::checking);
    clock->advance(std::chrono::seconds(179));
    EXPECT_EQ(controller->stateFor("minicpm5-1b").status, S::checking);
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(controller->stateFor("minicpm5-1b").status, S::error);
    EXPECT_EQ(controller->stateFor("minicpm5-1b").message,
              "Checking on-device AI took too long. Retry the setup check.");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until)
        if (!g_main_context_iteration(nullptr, false))
            g_usleep(1000);
    ASSERT_TRUE(done);
    EXPECT_EQ(controller->stateFor("minicpm5-1b").status, S::error);  // the late "ready" is dropped
    // Retrying checks again and, answered in time, shows the model ready.
    runUntilComplete(controller->refresh("minicpm5-1b"));
    EXPECT_EQ(controller->stateFor("minicpm5-1b").status, S::ready);
    EXPECT_EQ(clock->pending(), 0u);
}

TEST_F(DownloadsTest, UnsupportedUnlistedAndUncheckedModels) {
    runUntilComplete(controller->ensureDownload("minicpm5-2b"));
    EXPECT_EQ(controller->stateFor("minicpm5-2b").status, S::unavailable);
    runUntilComplete(controller->ensureDownload("k2-horizon-7b"));
    EXPECT_EQ(controller->stateFor("k2-horizon-7b").message,
              "Could not check whether this AI option fits the device. Retry the download.");
    // A catalogue entry without a digest in the build, at an address the hub cannot vouch for
    // (not pinned to a commit), never downloads: the hub is not even asked.
    auto bare = std::make_shared<LocalModelDownloadsController>(
        std::make_shared<ModelInstallationService>(store,
                                                   [this] {
                                                       auto catalog = localChatModelCatalog();
                                                       catalog[0].downloadUrl =
                                                           hub.baseUrl() + "/m/tiny.gguf";
                                                       return catalog;
                                                   }),
        []() -> Task<std::vector<LocalModelLevel>> {
            co_return std::vector<LocalModelLevel>{
                {"minicpm5-1b", LocalModelCompatibilityLevel::recommended}};
        });
    runUntilComplete(bare->ensureDownload("minicpm5-1b"));
    EXPECT_EQ(bare->stateFor("minicpm5-1b").message, "Orvel has no published checksum.");
    EXPECT_TRUE(hub.requests().empty());
}

// Runs the main loop until `done` holds, for at most 20 s.
template <typename F>
bool spinUntil(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < until)
        if (!g_main_context_iteration(nullptr, false))
            g_usleep(1000);
    return done();
}

// A cancel ends the transfer as the user asked (no error), keeps what arrived, and a restart
// still knows of it: the next download asks only for the rest.
TEST_F(DownloadsTest, ACancelKeepsWhatArrivedAndTheNextDownloadGoesOnFromThere) {
    hub.setSwitches({false, std::nullopt, std::nullopt, 120000});
    bool ended = false;
    spawn(
        [](std::shared_ptr<LocalModelDownloadsController> c, bool* finished) -> Task<void> {
            co_await c->ensureDownload("minicpm5-1b");
            *finished = true;
        }(controller, &ended),
        "download");
    ASSERT_TRUE(spinUntil([&] { return controller->stateFor("minicpm5-1b").percent >= 40; }));
    controller->cancelDownload("minicpm5-1b");
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    auto state = controller->stateFor("minicpm5-1b");
    EXPECT_EQ(state.status, S::notInstalled);
    EXPECT_EQ(state.message, std::nullopt);
    EXPECT_EQ(state.partialBytes, 120000);
    EXPECT_EQ(fs::file_size(partialPath()), 120000u);
    hub.releaseHeld();

    // The app started again: the states come from the disk.
    controller = std::make_shared<LocalModelDownloadsController>(
        installer, []() -> Task<std::vector<LocalModelLevel>> {
            co_return std::vector<LocalModelLevel>{
                {"minicpm5-1b", LocalModelCompatibilityLevel::recommended}};
        });
    runUntilComplete(controller->refreshAll());
    state = controller->stateFor("minicpm5-1b");
    EXPECT_EQ(state.status, S::notInstalled);
    EXPECT_EQ(
        partialDownloadNote(state),
        "A download of Orvel stopped at 118 KB of 1.07 GB. The next download goes on from there.");
    hub.setSwitches({});
    EXPECT_EQ(download().status, S::ready);
    EXPECT_EQ(hub.requests().back(), "bytes=120000-");
    EXPECT_TRUE(readFile(modelPath()) == content);
    EXPECT_EQ(controller->stateFor("minicpm5-1b").partialBytes, std::nullopt);
}

// Every model's file is looked at as soon as the states are rebuilt, not one after another.
TEST_F(DownloadsTest, RefreshAllChecksTheModelsSideBySide) {
    std::vector<std::string> checking;
    controller->setListener([&](const std::string& id) {
        if (controller->stateFor(id).status == S::checking)
            checking.push_back(id);
    });
    fs::create_directories(modelPath().parent_path());
    std::ofstream(modelPath(), std::ios::binary) << content;  // read whole on a worker
    spawn(controller->refreshAll(), "refresh all");
    // Before the first model's read has answered, every model is being checked.
    EXPECT_EQ(checking.size(), localChatModelCatalog().size());
    ASSERT_TRUE(spinUntil([&] { return controller->stateFor("minicpm5-1b").status == S::ready; }));
    // The other models' checks answer too before the test ends: none is left in flight.
    ::kestrova::testing::drainDetachedTasks();
}

std::string randomBytes(std::size_t size) {
    std::mt19937 random(11);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

// `start`, then zeros up to `size` bytes (a sparse file: no gigabytes are written).
void writeSized(const fs::path& path, const std::string& start, std::int64_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << start;
    fs::resize_file(path, static_cast<std::uintmax_t>(size));
}

// The build carries no digests: a file of the catalogue's size was taken as installed on its
// size alone, and random bytes there were "ready" until llama.cpp failed on them mid-reply.
TEST(DamagedModelFile, ARandomFileOfTheCataloguesSizeIsDamagedNotReady) {
    kestrova::testing::TempDir dir;
    auto store = std::make_shared<GgufModelStore>(dir.path() / "llama_models", nullptr);
    auto installer = std::make_shared<ModelInstallationService>(store);
    auto controller = std::make_shared<LocalModelDownloadsController>(
        installer,
        []() -> Task<std::vector<LocalModelLevel>> { co_return std::vector<LocalModelLevel>{}; });
    const LocalChatModel entry = installer->requireChatModel("minicpm5-1b");
    const fs::path path = installer->modelPathFor(entry);

    writeSized(path, randomBytes(1 << 20), entry.fileSizeBytes);
    runUntilComplete(controller->refresh(entry.id));
    auto state = controller->stateFor(entry.id);
    EXPECT_EQ(state.status, S::error);
    EXPECT_EQ(state.message,
              "The Orvel file on this device is damaged. Retry to download a clean copy.");
    EXPECT_EQ(runUntilComplete(installer->checkIntegrity(entry.id)),
              LocalModelIntegrityStatus::corrupted);

    // The generator's tiny model at the same size passes the look; with no digest to read it
    // against, it is ready.
    writeSized(path, gguf::buildTinyLlamaModel({}).serialize(), entry.fileSizeBytes);
    runUntilComplete(controller->refresh(entry.id));
    EXPECT_EQ(controller->stateFor(entry.id).status, S::ready);
}

// A sound head over damaged weights passes the look; once llama.cpp refuses that very file it is
// damaged as random bytes are, also at the next start, until the file changes.
TEST(DamagedModelFile, AFileLlamaCppRefusedIsDamagedUntilItChanges) {
    kestrova::testing::TempDir dir;
    auto store = std::make_shared<GgufModelStore>(dir.path() / "llama_models", nullptr);
    auto installer = std::make_shared<ModelInstallationService>(store);
    const auto decisions = []() -> Task<std::vector<LocalModelLevel>> {
        co_return std::vector<LocalModelLevel>{};
    };
    auto controller = std::make_shared<LocalModelDownloadsController>(installer, decisions);
    const LocalChatModel entry = installer->requireChatModel("minicpm5-1b");
    const fs::path path = installer->modelPathFor(entry);
    writeSized(path,
               kestrova::testing::ggufShapedBytes(
                   1 << 16, [](std::size_t i) { return static_cast<char>(i * 7); }),
               entry.fileSizeBytes);
    runUntilComplete(controller->refresh(entry.id));
    ASSERT_EQ(controller->stateFor(entry.id).status, S::ready);

    EXPECT_TRUE(runUntilComplete(installer->recordLoadRefused(entry.id)));
    const auto found = runUntilComplete(installer->inspect(entry.id));
    EXPECT_EQ(found.status, LocalModelIntegrityStatus::corrupted);
    EXPECT_TRUE(found.refusedLoad);
    auto nextStart = std::make_shared<LocalModelDownloadsController>(
        std::make_shared<ModelInstallationService>(store), decisions);
    runUntilComplete(nextStart->refresh(entry.id));
    EXPECT_EQ(nextStart->stateFor(entry.id).status, S::error);
    EXPECT_EQ(nextStart->stateFor(entry.id).message,
              "The Orvel file on this device is damaged. Retry to download a clean copy.");

    // Another file in its place is looked at afresh.
    writeSized(path, gguf::buildTinyLlamaModel({}).serialize(), entry.fileSizeBytes);
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
    runUntilComplete(controller->refresh(entry.id));
    EXPECT_EQ(controller->stateFor(entry.id).status, S::ready);
}

// A refusal of a file that matches its published digest is not the file's fault: a download
// again would bring the same bytes, so it stays ready and the failure is the reply's.
TEST_F(DownloadsTest, ARefusedFileThatMatchesItsDigestStaysReady) {
    ASSERT_EQ(download().status, S::ready);
    EXPECT_FALSE(runUntilComplete(installer->recordLoadRefused("minicpm5-1b")));
    runUntilComplete(controller->refresh("minicpm5-1b"));
    EXPECT_EQ(controller->stateFor("minicpm5-1b").status, S::ready);
}

// "Retry download" on a damaged file takes the file away before the clean copy arrives, so
// nothing of it stands in for the model meanwhile.
TEST_F(DownloadsTest, ADamagedFileIsRemovedBeforeTheCleanCopyArrives) {
    writeSized(modelPath(), randomBytes(content.size()), static_cast<std::int64_t>(content.size()));
    runUntilComplete(controller->refresh("minicpm5-1b"));
    ASSERT_EQ(controller->stateFor("minicpm5-1b").message,
              "The Orvel file on this device is damaged. Retry to download a clean copy.");

    hub.setSwitches({false, std::nullopt, std::nullopt, 120000});
    bool ended = false;
    spawn(
        [](std::shared_ptr<LocalModelDownloadsController> c, bool* finished) -> Task<void> {
            co_await c->ensureDownload("minicpm5-1b");
            *finished = true;
        }(controller, &ended),
        "download");
    ASSERT_TRUE(spinUntil([&] { return controller->stateFor("minicpm5-1b").percent >= 40; }));
    EXPECT_FALSE(fs::exists(modelPath()));
    EXPECT_EQ(fs::file_size(partialPath()), 120000u);
    hub.releaseHeld();
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    EXPECT_EQ(controller->stateFor("minicpm5-1b").status, S::ready);
    EXPECT_TRUE(readFile(modelPath()) == content);
}

TEST(FriendlyDownloadError, Table) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"CONNECTION refused",
         "The AI download failed because the device could not reach the server. Check the "
         "connection and try again."},
        {"Download failed with HTTP 404",
         "The AI download request was rejected by the server. The download may be unavailable "
         "or require separate access."},
        {"Operation cancelled", "The AI download was cancelled before it finished."},
        {"Exception: disk full", "disk full"},
        {"", "The AI download failed unexpectedly. Try again."},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(friendlyDownloadError(text), expected) << text;
    }
}

}  // namespace
}  // namespace kestrova::ai
