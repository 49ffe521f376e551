// The playback controller over a scripted player: loads numbered by generation, disposal, replay
// from the end, refusals while busy, seeking limits and the preview's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "features/thought_editor/media/audio_playback_controller.h"
#include "features/thought_editor/media/audio_status.h"

namespace kestrova::media {
namespace {

// A player whose loads finish when the test says so (or at once when not held).
class ScriptedPlayer final : public AudioPlayer {
  public:
    // What the player was asked to do and what it reports, held outside the player. The controller
    // owns the player, so the test keeps its own pointer to this log to inspect calls and to set
    // states directly.
    struct Log {
        std::vector<std::string> calls;
        std::vector<std::int64_t> seeks;
        AudioPlayerEvents events;
        AudioPlayerState state;
        std::optional<std::int64_t> duration;
        std::int64_t position = 0;
        bool holdLoads = false;
        // Loads waiting to be finished, by path. An entry appears only when its load has reached
        // the player.
        std::map<std::string, Completer<void>> heldLoads;
    };
    explicit ScriptedPlayer(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    // The call is logged before anything can fail, so a broken file is counted too. As this is a
    // coroutine, the exception travels in the task and reaches whoever awaits it.
    Task<void> setFilePath(std::string path) override {
        log_->calls.push_back("file " + path);
        if (path.ends_with(".broken")) {
            throw std::runtime_error("cannot open");
        }
        if (log_->holdLoads) {
            Completer<void> done;
            // The copy in the map and the local completer stand for the same pending result:
            // completing the one in the map resumes the wait below.
            log_->heldLoads[path] = done;
            co_await done.future();
        }
        // Reached only when the load has finished, so a held or broken file sets neither a
        // duration nor the ready state.
        log_->duration = 1000;
        log_->state = {false, AudioProcessingState::ready};
    }
    Task<void> setUrl(std::string address) override {
        log_->calls.push_back("url " + address);
        co_return;
    }
    Task<void> play() override {
        log_->calls.push_back("play");
        log_->state.playing = true;
        co_return;
    }
    Task<void> pause() override {
        log_->calls.push_back("pause");
        log_->state.playing = false;
        co_return;
    }
    // Resets the state but leaves the duration and the position as they were.
    Task<void> stop() override {
        log_->calls.push_back("stop");
        log_->state = {};
        co_return;
    }
    Task<void> seek(std::int64_t positionMs) override {
        log_->seeks.push_back(positionMs);
        log_->position = positionMs;
        // Moving away from the end makes a completed player ready again, which a replay depends
        // on.
        if (log_->state.processing == AudioProcessingState::completed) {
            log_->state.processing = AudioProcessingState::ready;
        }
        co_return;
    }
    AudioPlayerState state() const override { return log_->state; }
    std::optional<std::int64_t> durationMs() const override { return log_->duration; }
    std::int64_t positionMs() const override { return log_->position; }
    // Keeps the controller's callbacks in the log, so a test can raise a player error at a moment
    // of its choosing.
    void subscribe(AudioPlayerEvents events) override { log_->events = std::move(events); }

  private:
    std::shared_ptr<Log> log_;
};

class AudioPlaybackTest : public ::testing::Test {
  protected:
    AudioPlaybackTest() : controller_(std::make_unique<ScriptedPlayer>(log_)) {
        controller_.setOnChange([this] { ++notifications_; });
    }

    static AudioSourceResolver fileAt(std::string path) {
        // The path is held by the lambda and not by the coroutine it starts, so the resolver has
        // to live until its task is done. The flag set to true sends the path to setFilePath
        // instead of setUrl.
        return [path]() -> Task<std::optional<ResolvedAudioPlaybackSource>> {
            co_return ResolvedAudioPlaybackSource{path, true};
        };
    }
    // Starts the task and runs the main loop, so that its effects can be checked on return. A test
    // that wants a load left pending calls spawn and pumpMainLoop itself.
    void run(Task<void> task) {
        spawn(std::move(task), "test");
        pumpMainLoop();
    }

    // Must stay above controller_: members are initialised in this order, and the constructor
    // hands this pointer to the player the controller is built with.
    std::shared_ptr<ScriptedPlayer::Log> log_ = std::make_shared<ScriptedPlayer::Log>();
    AudioPlaybackController controller_;
    int notifications_ = 0;
};

TEST_F(AudioPlaybackTest, ALoadSetsTheSourceAndTheViewsReadIt) {
    EXPECT_TRUE(controller_.isUnavailable()) << "nothing loaded yet";
    run(controller_.load(fileAt("/m/a.wav")));
    EXPECT_TRUE(controller_.isReady());
    EXPECT_EQ(controller_.durationMs(), 1000);
    EXPECT_EQ(audioPreviewStatusLine(controller_), "0:01");
    // The player is stopped before it is given a new file, even on the very first load.
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"stop", "file /m/a.wav"}));
    // Only that there was a notification is checked, so the number of them per load may change.
    EXPECT_GT(notifications_, 0);
}

TEST_F(AudioPlaybackTest, OnlyTheLatestOfTwoLoadsReachesThePlayer) {
    // The first resolver finishes last: its answer must change nothing.
    Completer<std::optional<ResolvedAudioPlaybackSource>> slow;
    // The first load is left waiting in its resolver while the second one resolves and finishes.
    spawn(controller_.load([slow] { return slow.future(); }), "first");
    run(controller_.load(fileAt("/m/second.wav")));
    // The late answer belongs to a load that has been superseded, so its path must not even reach
    // the player.
    slow.complete(ResolvedAudioPlaybackSource{"/m/first.wav", true});
    pumpMainLoop();
    ASSERT_TRUE(controller_.source());
    EXPECT_EQ(controller_.source()->location, "/m/second.wav");
    EXPECT_EQ(std::count(log_->calls.begin(), log_->calls.end(), "file /m/first.wav"), 0);
    EXPECT_FALSE(controller_.isLoading());
}

TEST_F(AudioPlaybackTest, SourceChangesNeverOverlapAndASupersededOneSetsNothing) {
    // Here both resolvers answer at once and the loads meet in the player instead, which holds
    // each one until the test lets it go.
    log_->holdLoads = true;
    spawn(controller_.load(fileAt("/m/one.wav")), "one");
    pumpMainLoop();
    spawn(controller_.load(fileAt("/m/two.wav")), "two");
    pumpMainLoop();
    // The second change waits behind the first, still loading in the player.
    EXPECT_EQ(std::count(log_->calls.begin(), log_->calls.end(), "file /m/two.wav"), 0);
    // Ending the first load frees the player for the second. The first file did load, but a newer
    // request exists, so it must not become the source.
    log_->heldLoads["/m/one.wav"].complete();
    pumpMainLoop();
    EXPECT_FALSE(controller_.source()) << "the first load was superseded";
    // Works only because the second load has reached the player by now. Any earlier, the map would
    // create a new completer here that nothing waits for.
    log_->heldLoads["/m/two.wav"].complete();
    pumpMainLoop();
    ASSERT_TRUE(controller_.source());
    EXPECT_EQ(controller_.source()->location, "/m/two.wav");
}

TEST_F(AudioPlaybackTest, DisposingDuringALoadSilencesEverything) {
    Completer<std::optional<ResolvedAudioPlaybackSource>> pending;
    spawn(controller_.load([pending] { return pending.future(); }), "load");
    pumpMainLoop();
    controller_.dispose();
    // Counted after dispose, so a notification sent by dispose itself would not disturb the
    // comparison.
    const int before = notifications_;
    pending.complete(ResolvedAudioPlaybackSource{"/m/a.wav", true});
    pumpMainLoop();
    EXPECT_EQ(notifications_, before);
    EXPECT_FALSE(controller_.source());
    // Disposal is final: a new load must be refused, not just the one that was under way.
    run(controller_.load(fileAt("/m/b.wav")));
    EXPECT_FALSE(controller_.source()) << "a disposed controller loads nothing";
}

TEST_F(AudioPlaybackTest, AResolverWithNothingIsUnavailableWithoutError) {
    // An empty answer is a normal outcome and differs from a failure: the audio is unavailable,
    // but no error is set.
    run(controller_.load(
        []() -> Task<std::optional<ResolvedAudioPlaybackSource>> { co_return std::nullopt; }));
    EXPECT_TRUE(controller_.isUnavailable());
    EXPECT_FALSE(controller_.error());
    EXPECT_EQ(audioPreviewStatusLine(controller_), "Audio unavailable");
    const auto slider = audioSliderValues(controller_);
    // The range ends at 1 and not 0 when there is no duration, so the disabled slider still has a
    // length.
    EXPECT_EQ(slider.maximum, 1);
    EXPECT_EQ(slider.value, 0);
    EXPECT_FALSE(slider.enabled);
    // Toggling without a source must not reach the player at all.
    run(controller_.togglePlayback());
    EXPECT_EQ(std::count(log_->calls.begin(), log_->calls.end(), "play"), 0);
}

TEST_F(AudioPlaybackTest, FailuresOfTheLoadBecomeTheErrorUntilTheNextLoad) {
    // This failure comes from the player, after the resolver has answered; the next one comes from
    // the resolver itself. Both must end up as the same kind of error.
    run(controller_.load(fileAt("/m/a.broken")));
    EXPECT_EQ(controller_.error(), "cannot open");
    EXPECT_EQ(audioCardStatusLine(controller_, std::nullopt, {}), "Audio unavailable");
    run(controller_.load([]() -> Task<std::optional<ResolvedAudioPlaybackSource>> {
        throw std::runtime_error("resolver failed");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call directly instead of being carried by the task.
        co_return std::nullopt;
    }));
    EXPECT_EQ(controller_.error(), "resolver failed");
    // A load that works clears the error left by the one before it.
    run(controller_.load(fileAt("/m/a.wav")));
    EXPECT_FALSE(controller_.error());
    EXPECT_TRUE(controller_.isReady());
}

TEST_F(AudioPlaybackTest, PlayerErrorsCountOnlyOutsideALoad) {
    Completer<std::optional<ResolvedAudioPlaybackSource>> pending;
    spawn(controller_.load([pending] { return pending.future(); }), "load");
    pumpMainLoop();
    // Raised while the resolver is still pending, so it must neither set an error nor stop the
    // load from finishing.
    log_->events.onError("decoder hiccup");
    EXPECT_FALSE(controller_.error()) << "the load reports its own failure";
    pending.complete(ResolvedAudioPlaybackSource{"/m/a.wav", true});
    pumpMainLoop();
    EXPECT_TRUE(controller_.isReady());
    // With no load under way the same callback does count, and the error outweighs the loaded
    // source in the status line.
    log_->events.onError("device gone");
    EXPECT_EQ(controller_.error(), "device gone");
    EXPECT_EQ(audioPreviewStatusLine(controller_), "Audio unavailable");
}

TEST_F(AudioPlaybackTest, TogglingPlaysPausesAndReplaysFromTheStart) {
    run(controller_.load(fileAt("/m/a.wav")));
    run(controller_.togglePlayback());
    EXPECT_TRUE(controller_.playerState().playing);
    run(controller_.togglePlayback());
    EXPECT_FALSE(controller_.playerState().playing);
    // Puts the player at the end of its 1000 ms by hand, as the scripted player has no clock.
    log_->state = {false, AudioProcessingState::completed};
    log_->position = 1000;
    run(controller_.togglePlayback());
    // A single seek to 0 shows that the replay rewinds and that the two earlier toggles did not
    // move the position.
    EXPECT_EQ(log_->seeks, (std::vector<std::int64_t>{0}));
    EXPECT_TRUE(controller_.playerState().playing);
}

TEST_F(AudioPlaybackTest, NothingPlaysWhileTheSourceBuffers) {
    run(controller_.load(fileAt("/m/a.wav")));
    log_->state = {false, AudioProcessingState::buffering};
    // Buffering counts as busy even though the source is loaded, so the toggle below is refused.
    EXPECT_TRUE(controller_.isBusy());
    EXPECT_FALSE(controller_.isReady());
    run(controller_.togglePlayback());
    EXPECT_FALSE(controller_.playerState().playing);
}

TEST_F(AudioPlaybackTest, SeeksAreLimitedToTheDurationAndNeedAFiniteTarget) {
    run(controller_.load(fileAt("/m/a.wav")));
    // The file lasts 1000 ms: 60000 is cut to 1000, -5 is raised to 0 and 250.6 is rounded to 251.
    run(controller_.seekToMilliseconds(60'000));
    run(controller_.seekToMilliseconds(-5));
    run(controller_.seekToMilliseconds(250.6));
    // Neither NaN nor infinity leads to a seek. Infinity in particular is dropped and not cut to
    // the duration, so the list below has three entries for five calls.
    run(controller_.seekToMilliseconds(std::numeric_limits<double>::quiet_NaN()));
    run(controller_.seekToMilliseconds(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(log_->seeks, (std::vector<std::int64_t>{1000, 0, 251}));
    log_->position = 5000;  // a player that overshoots is still shown within the duration
    EXPECT_EQ(controller_.positionMs(), 1000);
    EXPECT_EQ(audioSliderValues(controller_).value, 1000);
}

TEST_F(AudioPlaybackTest, TheCardSaysWhyAndOffersWhatHelps) {
    // Leaves the controller without source and without error, so the texts and buttons below
    // follow from the download state alone.
    run(controller_.load(
        []() -> Task<std::optional<ResolvedAudioPlaybackSource>> { co_return std::nullopt; }));
    struct Case {
        MediaDownloadStage stage;
        std::optional<std::int64_t> received;
        const char* text;
        AudioCardControl control;
    };
    // Retry is offered for a failed, blocked or awaited download, while queued and running ones
    // show progress. The percentage needs byte counts: 333 of 1000 gives 33%.
    const Case cases[] = {
        {MediaDownloadStage::idle, {}, "Audio unavailable", AudioCardControl::play},
        {MediaDownloadStage::queued, {}, "Downloading…", AudioCardControl::progress},
        {MediaDownloadStage::downloading, {}, "Downloading…", AudioCardControl::progress},
        {MediaDownloadStage::downloading, 333, "Downloading… 33%", AudioCardControl::progress},
        {MediaDownloadStage::failed, {}, "Download failed", AudioCardControl::retry},
        {MediaDownloadStage::awaitingUpload,
         {},
         "Waiting on another device",
         AudioCardControl::retry},
        {MediaDownloadStage::unavailable, {}, "Not in your cloud", AudioCardControl::play},
        {MediaDownloadStage::blocked, {}, "Can't download here", AudioCardControl::retry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MediaDownloadState state;
        state.stage = c.stage;
        // The counts stay at their defaults unless the case gives a number, which covers a
        // download whose size is not known yet.
        if (c.received) {
            state.receivedBytes = *c.received;
            state.totalBytes = 1000;
        }
        EXPECT_EQ(audioCardStatusLine(controller_, std::nullopt, state), c.text);
        EXPECT_EQ(audioCardControl(controller_, state), c.control);
    }
    db::MediaAsset full;
    // The blanks around the reason must be ignored when it is matched. The download state is left
    // at its default, so the text comes from the asset.
    full.unavailableReason = " cloud_storage_full ";
    EXPECT_EQ(audioCardStatusLine(controller_, full, {}), "Not enough sync storage");
    // From here a file is loaded, and that outranks both the asset's reason and the failed
    // download: the card shows the length and offers play.
    run(controller_.load(fileAt("/m/a.wav")));
    MediaDownloadState failed;
    failed.stage = MediaDownloadStage::failed;
    EXPECT_EQ(audioCardStatusLine(controller_, full, failed), "0:01") << "the file is here";
    EXPECT_EQ(audioCardControl(controller_, failed), AudioCardControl::play);
}

}  // namespace
}  // namespace kestrova::media
