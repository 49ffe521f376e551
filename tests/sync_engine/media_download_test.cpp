// Fetching files that came from another device: the coordinator's queues and limits, the states
// and texts each outcome gives, the background sweep with its gate and retry timer, the status
// texts, and the candidate queries and progress download against the stand-in.
#include <glib.h>

#include <fstream>

#include "core/async/completer.h"
#include "core/async/manual_timer_source.h"
#include "features/cloud_sync/media/media_download_coordinator.h"
#include "features/cloud_sync/media/media_download_wiring.h"
#include "features/cloud_sync/media/media_prefetcher.h"
#include "services/backend/soup_http_client.h"
#include "services/encryption/aes_gcm.h"
#include "sync_engine_test_support.h"

namespace kestrova::cloud_sync::testing {
namespace {

using Outcome = MediaAssetDownloadOutcome;
using Stage = MediaDownloadStage;

// Runs the main loop without blocking until nothing is ready, for at most 200 rounds. The limit
// keeps a source that is always ready from hanging the test. It is enough for the fakes, whose
// work is ready at once, but it does not wait for real network traffic.
void spin() {
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, false); ++i) {
    }
}

// For work that needs real time, such as an HTTP download. With 2500 rounds of 2 ms it waits about
// five seconds at least before giving up, and the condition is asked once more at the end, so a
// change in the last round still counts.
bool loopUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2500 && !done(); ++i) {
        g_main_context_iteration(nullptr, false);
        g_usleep(2000);
    }
    return done();
}

MediaAssetDownloadResult resultOf(Outcome outcome, std::int64_t bytes = 0) {
    return {outcome, std::nullopt, bytes};
}

// A download that ends when the test says so.
struct FakeDownloads {
    std::vector<std::string> started;
    // One entry for each download that has started and not been finished, keyed by asset id.
    std::map<std::string, Completer<MediaAssetDownloadResult>> pending;
    std::map<std::string, MediaDownloadAssetRow> rows;
    // A key and a text for the case where there is none. The default has a key, so downloads are
    // allowed unless a test replaces it.
    MediaDownloadAccess access{std::vector<std::uint8_t>(32, 1), ""};
    std::string device = "this-device";

    MediaDownloadCoordinatorDeps deps(std::shared_ptr<TimerSource> clock) {
        MediaDownloadCoordinatorDeps d;
        // The id is taken by value because a coroutine keeps its parameters in its own frame; a
        // reference could dangle once the caller's string is gone.
        d.readAsset = [this](std::string id) -> Task<std::optional<MediaDownloadAssetRow>> {
            const auto it = rows.find(id);
            if (it == rows.end()) {
                co_return std::nullopt;
            }
            co_return it->second;
        };
        d.download = [this](std::string id, std::vector<std::uint8_t>,
                            MediaDownloadProgress progress) -> Task<MediaAssetDownloadResult> {
            started.push_back(id);
            // One progress step is reported before waiting, so a running download shows 10 of 40
            // bytes for as long as the test holds it. The callback may be empty, hence the check.
            if (progress) {
                progress(10, 40);
            }
            // Indexing creates the completer on first use, which is what finish() later looks up.
            auto waiting = pending[id].future();
            co_return co_await std::move(waiting);
        };
        d.access = [this]() -> Task<MediaDownloadAccess> { co_return access; };
        d.deviceId = [this] { return device; };
        d.clock = std::move(clock);
        return d;
    }
    void finish(const std::string& id, Outcome outcome, std::int64_t bytes = 0) {
        // The completer is copied and its entry erased before completing it, so a later download
        // of the same id gets a fresh one and does not meet a finished future. at() throws if the
        // download never started, which makes a wrong expectation show up here.
        auto completer = pending.at(id);
        pending.erase(id);
        completer.complete(resultOf(outcome, bytes));
        spin();
    }
    // The defaults describe a file that is present in the cloud and was made by another device, so
    // nothing in the row stops a download.
    void addRow(const std::string& id, std::string path = "u/x.enc",
                std::string creator = "other") {
        rows[id] = MediaDownloadAssetRow{false, std::move(path), std::move(creator)};
    }
};

TEST(MediaDownloadCoordinator, TwoUserDownloadsRunAndTheUserGoesAheadOfPrefetch) {
    auto clock = std::make_shared<ManualTimerSource>();
    FakeDownloads fake;
    for (const char* id : {"a", "b", "c", "p1", "p2", "p3"}) {
        fake.addRow(id);
    }
    auto coordinator = std::make_shared<MediaDownloadCoordinator>(fake.deps(clock));
    coordinator->request("a");
    // The spaces are there on purpose: the id is trimmed, so the started list holds "b".
    coordinator->request(" b ");
    coordinator->request("c");
    // Requests just queue work; the loop has to run before the started list can be compared.
    spin();
    EXPECT_EQ(fake.started, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(coordinator->stateFor("c").stage, Stage::queued);
    // The fake reported 10 of 40 bytes.
    EXPECT_EQ(coordinator->stateFor("a"), (MediaDownloadState{Stage::downloading, 10, 40, {}}));

    // Prefetches run beside them, two at a time; a tap moves a waiting one to the user queue.
    std::vector<Task<std::optional<MediaAssetDownloadResult>>> prefetches;
    for (const char* id : {"p1", "p2", "p3"}) {
        prefetches.push_back(coordinator->prefetch(id));
    }
    spin();
    EXPECT_EQ(fake.started, (std::vector<std::string>{"a", "b", "p1", "p2"}));
    // A tap on a waiting prefetch takes it into the user downloads. Both user slots are still held
    // by "a" and "b", so it does not start yet.
    coordinator->request("p3");
    fake.finish("a", Outcome::downloaded);
    // "p3" was tapped, so it goes before "c", which waited longer.
    EXPECT_EQ(fake.started.at(4), "c");
    fake.finish("b", Outcome::downloaded);
    // The list is in starting order: a, b, p1, p2, c, p3. "p1" and "p2" still hold both prefetch
    // slots here, so "p3" can only have started in the user slot that "b" gave up.
    EXPECT_EQ(fake.started.at(5), "p3");
    EXPECT_EQ(coordinator->stateFor("a").stage, Stage::idle);
    fake.finish("p1", Outcome::downloaded, 99);
    // A prefetch gives its caller the result itself, here with the 99 bytes the fake returned,
    // while a requested download is followed through its state.
    EXPECT_EQ(runUntilComplete(std::move(prefetches[0]))->bytes, 99);
    // Disposed while "p2", "c" and "p3" are still running, to cover both the callers that wait and
    // the jobs that end later.
    coordinator->dispose();
    // Waiting callers get none; running jobs finish without changing state.
    EXPECT_FALSE(runUntilComplete(std::move(prefetches[1])));
    fake.finish("p2", Outcome::downloaded);
    EXPECT_EQ(coordinator->stateFor("p2").stage, Stage::idle);
    // The downloads still running end too, so nothing is left waiting.
    fake.finish("c", Outcome::downloaded);
    fake.finish("p3", Outcome::downloaded);
}

TEST(MediaDownloadCoordinator, AFailedDownloadWaitsTwentySecondsUnlessForced) {
    auto clock = std::make_shared<ManualTimerSource>();
    FakeDownloads fake;
    fake.addRow("a");
    auto coordinator = std::make_shared<MediaDownloadCoordinator>(fake.deps(clock));
    auto& notifier = coordinator->notifierFor("a");
    std::vector<Stage> seen;
    // The listener is added before the first request, so the recorded stages begin with queued.
    // The returned number is needed for release() at the end.
    const int listener =
        notifier.listen([&](const MediaDownloadState& s) { seen.push_back(s.stage); });
    coordinator->request("a");
    spin();
    fake.finish("a", Outcome::networkUnavailable);
    EXPECT_EQ(coordinator->stateFor("a"),
              (MediaDownloadState{Stage::failed, 0, std::nullopt,
                                  "This device can't reach the cloud right now."}));
    // No time has passed since the failure, so this request is dropped and the started count stays
    // at 1.
    coordinator->request("a");
    spin();
    EXPECT_EQ(fake.started.size(), 1u);
    clock->advance(std::chrono::seconds(19));
    coordinator->request("a");
    spin();
    EXPECT_EQ(fake.started.size(), 1u);
    // The second argument forces the download. The clock stands at 19 seconds, still inside the
    // wait, so it is the force that starts the second download and not the time.
    coordinator->request("a", true);
    spin();
    EXPECT_EQ(fake.started.size(), 2u);
    fake.finish("a", Outcome::failed);
    // The wait counts from the latest failure. That one came at 19 seconds, so the clock now reads
    // 40, which is 21 seconds later, and an unforced request goes through.
    clock->advance(std::chrono::seconds(21));
    coordinator->request("a");
    spin();
    EXPECT_EQ(fake.started.size(), 3u);
    fake.finish("a", Outcome::downloaded);
    EXPECT_EQ(seen.front(), Stage::queued);
    EXPECT_EQ(seen.back(), Stage::idle);
    coordinator->release("a", listener);
}

TEST(MediaDownloadCoordinator, EachOutcomeGivesItsStateAndText) {
    // A row, the outcome of its download and the state that must follow. The row holds the missing
    // flag, the cloud path and the creating device, in that order.
    struct Case {
        std::string name;
        MediaDownloadAssetRow row;
        std::optional<Outcome> outcome;  // none: the download is never asked
        Stage stage;
        std::string message;
    };
    const std::string ours = "this-device";
    // The first four rows are decided without a download: a set missing flag or a blank path is
    // enough, and the creator picks the text. A path of two spaces counts as blank, like an empty
    // one. The remaining rows do download, and there the outcome decides.
    const std::vector<Case> cases = {
        {"missing here",
         {true, "p", ours},
         std::nullopt,
         Stage::unavailable,
         "This file was added on this device and its copy is gone. There is no cloud copy to "
         "restore."},
        {"missing elsewhere",
         {true, "p", "other"},
         std::nullopt,
         Stage::unavailable,
         "Your cloud no longer has this file."},
        {"never uploaded here",
         {false, "  ", ours},
         std::nullopt,
         Stage::unavailable,
         "This file was added on this device and its copy is gone. It never reached the cloud."},
        {"not uploaded yet",
         {false, "", "other"},
         std::nullopt,
         Stage::awaitingUpload,
         "The device that added this file has not uploaded it yet. It will arrive once that "
         "device syncs."},
        {"gone in the cloud",
         {false, "p", "other"},
         Outcome::objectMissing,
         Stage::unavailable,
         "Your cloud no longer has this file."},
        {"session",
         {false, "p", "other"},
         Outcome::sessionExpired,
         Stage::blocked,
         "Sign in again to download this file."},
        {"password",
         {false, "p", "other"},
         Outcome::decryptionFailed,
         Stage::failed,
         "This file arrived but could not be opened with your encryption password."},
        {"no storage",
         {false, "p", "other"},
         Outcome::storageNotConfigured,
         Stage::failed,
         "Cloud file storage is not set up for this account yet."},
        {"other failure",
         {false, "p", "other"},
         Outcome::failed,
         Stage::failed,
         "Something went wrong fetching this file."},
    };
    for (const auto& c : cases) {
        auto clock = std::make_shared<ManualTimerSource>();
        FakeDownloads fake;
        fake.rows["a"] = c.row;
        auto coordinator = std::make_shared<MediaDownloadCoordinator>(fake.deps(clock));
        coordinator->notifierFor("a").listen([](const MediaDownloadState&) {});
        coordinator->request("a");
        spin();
        // finish() may be called only for a download that started, so the rows without an outcome
        // skip it and must show an empty started list below.
        if (c.outcome) {
            fake.finish("a", *c.outcome);
        }
        EXPECT_EQ(fake.started.size(), c.outcome ? 1u : 0u) << c.name;
        EXPECT_EQ(coordinator->stateFor("a").stage, c.stage) << c.name;
        EXPECT_EQ(coordinator->stateFor("a").message.value_or(""), c.message) << c.name;
    }
    // No key on this device: blocked with the reason, and nothing is fetched.
    auto clock = std::make_shared<ManualTimerSource>();
    FakeDownloads fake;
    fake.addRow("a");
    // The row itself would allow the download; the missing key alone makes the prefetch end with
    // no result.
    fake.access = {std::nullopt, "Enter your encryption password to open synced files."};
    auto coordinator = std::make_shared<MediaDownloadCoordinator>(fake.deps(clock));
    auto result = coordinator->prefetch("a");
    EXPECT_FALSE(runUntilComplete(std::move(result)));
    EXPECT_TRUE(fake.started.empty());
}

// The sweep over a fixed candidate list, through a real coordinator with instant downloads.
struct SweepFixture {
    std::shared_ptr<ManualTimerSource> clock = std::make_shared<ManualTimerSource>();
    std::vector<MediaDownloadCandidate> candidates;
    std::map<std::string, Outcome> outcomes;
    std::optional<DateTime> retryAt;
    // A fixed time that does not follow the manual clock. Advancing the clock fires timers but
    // leaves this value as it is.
    DateTime now = DateTime::fromMillis(1'700'000'000'000, true);
    bool open = true;
    int pages = 0;
    std::vector<std::string> fetched;
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;

    std::shared_ptr<MediaPrefetcher> make() {
        MediaPrefetcherDeps d;
        d.loadCandidates = [this](std::optional<std::int64_t> before,
                                  int limit) -> Task<std::vector<MediaDownloadCandidate>> {
            // Counts every load, also those that give an empty page, so the tests can tell when a
            // sweep looked for work.
            ++pages;
            std::vector<MediaDownloadCandidate> page;
            for (const auto& c : candidates) {
                // The bound is exclusive: rows below the given id, in list order, up to the limit.
                // With rows 20 to 1 and a limit of 8, the first page is 20 to 13 and the next,
                // asked with 13, is 12 to 5.
                if ((!before || c.rowId < *before) && static_cast<int>(page.size()) < limit) {
                    page.push_back(c);
                }
            }
            co_return page;
        };
        d.nextRetryAt = [this]() -> Task<std::optional<DateTime>> { co_return retryAt; };
        d.prefetch = [this](std::string id) -> Task<std::optional<MediaAssetDownloadResult>> {
            fetched.push_back(id);
            const auto it = outcomes.find(id);
            // An id without an entry counts as downloaded. Each result carries 10 bytes, which
            // makes the reported sums easy to check.
            co_return resultOf(it == outcomes.end() ? Outcome::downloaded : it->second, 10);
        };
        d.gate = [this] { return open; };
        d.report = [this](std::int64_t bytes, std::int64_t files) {
            reports.emplace_back(bytes, files);
        };
        d.clock = clock;
        d.now = [this] { return now; };
        return std::make_shared<MediaPrefetcher>(std::move(d));
    }
    void addCandidates(int count) {
        // Counts down so that the highest row id comes first, the newest-first order the paging
        // relies on.
        for (int i = count; i >= 1; --i) {
            candidates.push_back({i, "asset-" + std::to_string(i)});
        }
    }
};

TEST(MediaPrefetcher, SweepsInPagesOfEightAndArmsTheRetryTimer) {
    SweepFixture f;
    f.addCandidates(20);
    // Duration takes microseconds, so this is 600 seconds after the fixture's time.
    f.retryAt = f.now.add(Duration(std::int64_t{600} * 1'000'000));
    auto prefetcher = f.make();
    prefetcher->poke();
    spin();
    EXPECT_EQ(f.fetched.size(), 20u);
    EXPECT_EQ(f.pages, 4);  // 8 + 8 + 4, then an empty page
    // One report for the whole sweep, not one per page: 20 files of 10 bytes give 200.
    EXPECT_EQ(f.reports, (std::vector<std::pair<std::int64_t, std::int64_t>>{{200, 20}}));
    ASSERT_TRUE(prefetcher->timerArmed());
    // With no candidates left, the sweep started by the timer loads one empty page and ends, so
    // the page count rises by exactly one.
    f.candidates.clear();
    f.clock->advance(std::chrono::seconds(600));
    spin();
    EXPECT_EQ(f.pages, 4);  // not yet: the retry time plus one second
    f.clock->advance(std::chrono::seconds(1));
    spin();
    EXPECT_EQ(f.pages, 5);
    prefetcher->dispose();
}

TEST(MediaPrefetcher, ANetworkFailureEndsTheSweepWithoutATimerAndTheGateHoldsIt) {
    SweepFixture f;
    f.addCandidates(12);
    // The third file of the first page, which holds 12 down to 5. The other files of that page are
    // still fetched, but the page with 4 to 1 is never asked for.
    f.outcomes["asset-10"] = Outcome::networkUnavailable;
    // A retry time exists, so the missing timer below comes from the network failure and not from
    // having nothing to retry.
    f.retryAt = f.now;
    auto prefetcher = f.make();
    prefetcher->poke();
    spin();
    EXPECT_EQ(f.fetched.size(), 8u);  // the first page, then the sweep stops
    EXPECT_FALSE(prefetcher->timerArmed());
    EXPECT_FALSE(prefetcher->sweeping());
    // The next poke starts again from the newest.
    f.outcomes.clear();
    f.fetched.clear();
    // With the gate closed a poke fetches nothing. Opening it does not start a sweep by itself in
    // this test; another poke follows.
    f.open = false;
    prefetcher->poke();
    spin();
    EXPECT_TRUE(f.fetched.empty());  // wifi-only on a metered network, say
    f.open = true;
    prefetcher->poke();
    spin();
    ASSERT_FALSE(f.fetched.empty());
    // The highest id again, so the ended sweep left no paging position behind that would skip the
    // first page.
    EXPECT_EQ(f.fetched.front(), "asset-12");
}

using MediaDownloadSync = SyncEngineTest;

TEST_F(MediaDownloadSync, CandidatesAndAProgressDownloadFromTheOtherDevice) {
    auto a = addDevice();
    auto b = addDevice();
    const std::string note = a->createNote("with a file");
    const std::vector<std::uint8_t> bytes(5000, 7);
    const std::string path = a->storeFile("asset-1", "bin", bytes);
    const DateTime now = DateTime::nowUtc();
    // The row is written by hand as a local file of device a. Its hash and size match the stored
    // bytes, and the subselect needs the note created above, as the file belongs to it.
    wait(a->database->customInsert(
        "INSERT INTO media_assets (asset_id, thought_id, media_type, status, local_path, sha256, "
        "byte_size, file_extension, sync_id, created_at, updated_at, version, "
        "last_writer_device_id, created_by_device_id) VALUES ('asset-1', (SELECT id FROM "
        "thoughts LIMIT 1), 'file', 'local_only', ?, ?, ?, 'bin', 'asset-1', ?, ?, 1, ?, ?)",
        {db::toSqlValue(path), db::toSqlValue(services::sha256Hex(bytes)),
         db::toSqlValue(static_cast<std::int64_t>(bytes.size())), db::toSqlValue(now),
         db::toSqlValue(now), db::toSqlValue(a->deviceId()), db::toSqlValue(a->deviceId())},
        {db::TableUpdate{"media_assets", db::UpdateKind::insert}}));
    (void)note;
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));

    auto candidates = wait(b->media->loadDownloadCandidates(std::nullopt, 8));
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front().assetId, "asset-1");
    // The row id is an exclusive upper bound, so asking below the only candidate gives an empty
    // page.
    EXPECT_TRUE(wait(b->media->loadDownloadCandidates(candidates.front().rowId, 8)).empty());
    // A retry time ahead hides it from the sweep and names the next retry.
    const DateTime later = DateTime::nowUtc().add(Duration(std::int64_t{600} * 1'000'000));
    wait(b->database->customUpdate("UPDATE media_assets SET download_retry_after = ?",
                                   {db::toSqlValue(later)}, {}));
    EXPECT_TRUE(wait(b->media->loadDownloadCandidates(std::nullopt, 8)).empty());
    ASSERT_TRUE(wait(b->media->nextDownloadRetryAt()));
    // Compared in whole seconds, so a difference below a second between the stored time and the
    // original does not matter.
    EXPECT_EQ(wait(b->media->nextDownloadRetryAt())->epochMillis() / 1000,
              later.epochMillis() / 1000);

    // The retry action clears the wait; the download streams through a signed link.
    b->media->setProgressClientFactory([] { return std::make_shared<backend::SoupHttpClient>(); });
    auto coordinator = std::make_shared<MediaDownloadCoordinator>(mediaDownloadDeps(
        b->database, b->media,
        [&]() -> Task<MediaDownloadAccess> {
            // The task is kept in a named local and moved into the co_await, so the await below
            // takes an existing task.
            auto deriving = b->passwords->getOrDeriveKey(b->password);
            // Not braced around the co_await: g++ 12 destroys such temporaries twice.
            MediaDownloadAccess access;
            access.key = co_await std::move(deriving);
            co_return access;
        },
        [&] { return b->deviceId(); }));
    std::vector<MediaDownloadState> seen;
    coordinator->notifierFor("asset-1").listen(
        [&](const MediaDownloadState& s) { seen.push_back(s); });
    wait(coordinator->retryDownload("asset-1"));
    // The bytes arrive over HTTP on the main loop, so the loop has to keep running until the state
    // is idle again.
    ASSERT_TRUE(loopUntil([&] { return coordinator->stateFor("asset-1").stage == Stage::idle; }));
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM media_assets WHERE status = 'downloaded'"), 1);
    // The total must be above the 5000 bytes of the plain file, so progress counts the larger
    // stored object. The check for a value comes first because a state may have no total.
    const bool sawBytes = std::any_of(seen.begin(), seen.end(), [](const MediaDownloadState& s) {
        return s.stage == Stage::downloading && s.totalBytes && *s.totalBytes > 5000;
    });
    EXPECT_TRUE(sawBytes);
    EXPECT_TRUE(wait(b->media->loadDownloadCandidates(std::nullopt, 8)).empty());
    coordinator->dispose();
}

// A background sweep's downloads count toward the plan: one usage event with the files as read
// requests and their bytes as egress, not as a sync session.
TEST_F(MediaDownloadSync, ASweepsDownloadsAreRecordedAsUsage) {
    auto a = addDevice();
    auto b = addDevice();
    a->createNote("with a file");
    const std::vector<std::uint8_t> bytes(3000, 9);
    const std::string path = a->storeFile("asset-p", "bin", bytes);
    const DateTime now = DateTime::nowUtc();
    wait(a->database->customInsert(
        "INSERT INTO media_assets (asset_id, thought_id, media_type, status, local_path, sha256, "
        "byte_size, file_extension, sync_id, created_at, updated_at, version, "
        "last_writer_device_id, created_by_device_id) VALUES ('asset-p', (SELECT id FROM "
        "thoughts LIMIT 1), 'file', 'local_only', ?, ?, ?, 'bin', 'asset-p', ?, ?, 1, ?, ?)",
        {db::toSqlValue(path), db::toSqlValue(services::sha256Hex(bytes)),
         db::toSqlValue(static_cast<std::int64_t>(bytes.size())), db::toSqlValue(now),
         db::toSqlValue(now), db::toSqlValue(a->deviceId()), db::toSqlValue(a->deviceId())},
        {db::TableUpdate{"media_assets", db::UpdateKind::insert}}));
    ASSERT_TRUE(isSuccess(a->sync()));
    ASSERT_TRUE(isSuccess(b->sync()));

    b->media->setProgressClientFactory([] { return std::make_shared<backend::SoupHttpClient>(); });
    auto coordinator = std::make_shared<MediaDownloadCoordinator>(mediaDownloadDeps(
        b->database, b->media,
        [&]() -> Task<MediaDownloadAccess> {
            auto deriving = b->passwords->getOrDeriveKey(b->password);
            MediaDownloadAccess access;
            access.key = co_await std::move(deriving);
            co_return access;
        },
        [&] { return b->deviceId(); }));
    // The two syncs above may have recorded events of their own, so the wait below looks for
    // growth and not for a fixed number.
    const std::size_t before = server->syncUsageEvents().size();
    // The gate is always open here. The prefetcher downloads through the coordinator, and the
    // recorder receives the sums at the end of the sweep.
    auto prefetcher = std::make_shared<MediaPrefetcher>(mediaPrefetcherDeps(
        b->media, coordinator, [] { return true; },
        prefetchUsageRecorder(b->gateway, [] { return std::string("9.9"); })));
    prefetcher->poke();
    // Waits for the event and not for the file, since the report comes after the downloads. Once
    // it is there, the row must already be marked as downloaded.
    ASSERT_TRUE(loopUntil([&] { return server->syncUsageEvents().size() > before; }));
    EXPECT_EQ(b->count("SELECT COUNT(*) FROM media_assets WHERE status = 'downloaded'"), 1);
    const backend::Json event = backend::Json::parse(server->syncUsageEvents().back());
    EXPECT_EQ(event["p_source"], "auto");
    EXPECT_EQ(event["p_read_requests"], 1);
    // A lower bound, because the bytes transferred can be more than the 3000 of the plain file.
    EXPECT_GE(event["p_egress_bytes"].get<std::int64_t>(), 3000);
    EXPECT_EQ(event["p_uploaded_rows"], 0);
    EXPECT_EQ(event["p_write_requests"], 0);
    EXPECT_EQ(event["p_count_as_session"], false);
    EXPECT_EQ(event["p_app_version"], "9.9");
    // The prefetcher goes first, as it is the one that hands work to the coordinator.
    prefetcher->dispose();
    coordinator->dispose();
}

}  // namespace
}  // namespace kestrova::cloud_sync::testing
