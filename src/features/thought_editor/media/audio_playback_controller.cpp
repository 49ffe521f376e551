/*
 * Runs audio loading, playback and seeking over one player, with all state in a shared core that
 * suspended coroutines keep alive after the controller is gone. A load takes a new generation
 * number, resolves its source, then queues behind the previous source change before it touches the
 * player. After a wait, a load compares its number with the current one and leaves the state alone
 * if they differ. Player events and finished loads end in the same change callback, and disposal
 * raises the number once more, silences the callback and stops the player.
 */
#include "features/thought_editor/media/audio_playback_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/async/completer.h"

namespace kestrova::media {

// Shared with the pending steps, which outlive neither their generation nor the disposal.
struct AudioPlaybackController::Core {
    std::unique_ptr<AudioPlayer> player;
    // Completes when the most recently queued source change is over. A load swaps in its own
    // completer and waits for the one it took out, which forms the queue.
    Completer<void> tail;
    // Raised by each load and by disposal. A step that remembers an older number no longer owns
    // the state.
    std::uint64_t generation = 0;
    bool disposed = false;
    bool loading = false;
    // Set only after the player has accepted the source, so its presence means loaded and not
    // merely requested.
    std::optional<ResolvedAudioPlaybackSource> source;
    std::optional<std::string> error;
    std::function<void()> onChange;

    void notify() const {
        if (!disposed && onChange) {
            onChange();
        }
    }
    bool current(std::uint64_t g) const { return !disposed && generation == g; }
    void reportError(const std::string& message, std::uint64_t g) {
        if (current(g)) {
            error = message;
            notify();
        }
    }
    // An error blocks playing and seeking until the next load clears it, even though the source
    // may still be set.
    bool ready() const { return !disposed && !busy() && source && !error; }
    bool busy() const {
        // Covers the time spent resolving and queueing, when the player itself has not begun to
        // load.
        if (loading) {
            return true;
        }
        const auto processing = player->state().processing;
        return processing == AudioProcessingState::loading ||
               processing == AudioProcessingState::buffering;
    }
    std::int64_t duration() const {
        // While a load runs the player may still hold the earlier recording, so its length is not
        // reported. Zero stands for unknown throughout, and canSeek relies on that.
        if (!source || loading) {
            return 0;
        }
        return std::max<std::int64_t>(0, player->durationMs().value_or(0));
    }
};

namespace {

std::string messageOf(const std::exception_ptr& error) {
    // An exception_ptr can't be inspected directly; rethrowing it is how its message is reached.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Audio playback failed";
    }
}

Task<void> swallow(Task<void> step) {
    try {
        co_await std::move(step);
    } catch (...) {
    }
}

// Runs once every earlier source change has finished.
Task<void> apply(std::shared_ptr<AudioPlaybackController::Core> core, std::uint64_t g,
                 std::optional<ResolvedAudioPlaybackSource> source) {
    // The wait in the queue may have been long. A load superseded meanwhile ends here and leaves
    // the player untouched.
    if (!core->current(g)) {
        co_return;
    }
    co_await core->player->stop();
    if (!core->current(g)) {
        co_return;
    }
    if (source) {
        if (source->isFilePath) {
            co_await core->player->setFilePath(source->location);
        } else {
            co_await core->player->setUrl(source->location);
        }
    }
    // Checked again because a newer load may have begun while the player was loading. With no
    // source resolved, the empty value is stored, which later reads as unavailable without an
    // error.
    if (core->current(g)) {
        core->source = std::move(source);
    }
}

Task<void> chained(std::shared_ptr<AudioPlaybackController::Core> core, Completer<void> previous,
                   Completer<void> mine, std::uint64_t g,
                   std::optional<ResolvedAudioPlaybackSource> source) {
    co_await previous.future();
    // The failure is held back so that the completer below is fulfilled first; thrown at once, it
    // would leave the next load waiting forever.
    std::exception_ptr failure;
    try {
        co_await apply(core, g, std::move(source));
    } catch (...) {
        failure = std::current_exception();
    }
    // The tail itself never fails, so a failing change never blocks the later ones.
    mine.complete();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace

AudioPlaybackController::AudioPlaybackController(std::unique_ptr<AudioPlayer> player)
    : core_(std::make_shared<Core>()) {
    core_->player = player ? std::move(player) : makeGstAudioPlayer();
    // The first load has no predecessor, so the queue starts out completed; otherwise that load
    // would never get its turn.
    core_->tail.complete();
    // The core owns the player and the player holds these callbacks, so a strong pointer here
    // would form a cycle that keeps both alive.
    std::weak_ptr<Core> weak = core_;
    auto notify = [weak] {
        if (auto core = weak.lock()) {
            core->notify();
        }
    };
    std::optional<std::int64_t> lastDuration;
    core_->player->subscribe(AudioPlayerEvents{
        .onState = [notify](AudioPlayerState) { notify(); },
        .onDuration =
            [notify, lastDuration](std::optional<std::int64_t> duration) mutable {
                // The last value lives inside the callback itself. A player that repeats the same
                // duration causes no further notifications.
                if (duration != lastDuration) {
                    lastDuration = duration;
                    notify();
                }
            },
        .onPosition = [notify](std::int64_t) { notify(); },
        .onError =
            [weak](const std::string& message) {
                auto core = weak.lock();
                // A load reports its own failure.
                if (core && !core->loading) {
                    core->reportError(message, core->generation);
                }
            },
    });
}

AudioPlaybackController::~AudioPlaybackController() {
    dispose();
}

Task<void> AudioPlaybackController::load(AudioSourceResolver resolver) {
    // A local copy of the pointer keeps the core alive across the waits below, even if the
    // controller is destroyed in between.
    auto core = core_;
    if (core->disposed) {
        co_return;
    }
    // Taking the number first makes pending steps of earlier loads stale before any state is
    // reset.
    const std::uint64_t g = ++core->generation;
    core->loading = true;
    core->source.reset();
    core->error.reset();
    core->notify();
    std::exception_ptr failure;
    try {
        // Resolving happens outside the queue, so a slow resolver doesn't hold up a newer load.
        auto source = co_await resolver();
        if (!core->current(g)) {
            co_return;  // a newer load or the disposal owns the state
        }
        Completer<void> mine;
        // There is no suspension between the check above and this swap, so only the load that is
        // current joins the queue. Once it has, it must fulfil its completer, which chained does
        // on failure too.
        Completer<void> previous = std::exchange(core->tail, mine);
        co_await chained(core, std::move(previous), std::move(mine), g, std::move(source));
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure of a superseded load is dropped, as the error field now belongs to the newer one.
    if (failure && core->current(g)) {
        core->error = messageOf(failure);
    }
    if (core->current(g)) {
        core->loading = false;
        core->notify();
    }
}

Task<void> AudioPlaybackController::togglePlayback() {
    auto core = core_;
    if (!core->ready()) {
        co_return;
    }
    const std::uint64_t g = core->generation;
    std::exception_ptr failure;
    try {
        const AudioPlayerState state = core->player->state();
        if (!state.playing) {
            // A finished recording is rewound first, so that pressing play starts it again from
            // the beginning.
            if (state.processing == AudioProcessingState::completed) {
                co_await core->player->seek(0);
            }
            // The seek may have suspended, and a load, an error or the disposal may have come in
            // the meantime.
            if (core->current(g) && core->ready()) {
                co_await core->player->play();
            }
        } else {
            co_await core->player->pause();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Reported under the number taken at the start, so a late failure can't mark a newer
        // source as broken.
        core->reportError(messageOf(failure), g);
    }
}

Task<void> AudioPlaybackController::seekToMilliseconds(double milliseconds) {
    auto core = core_;
    // A NaN would pass through the clamp unchanged and has no meaningful rounded value, so it is
    // refused here.
    if (!canSeek() || !std::isfinite(milliseconds)) {
        co_return;
    }
    const std::uint64_t g = core->generation;
    // canSeek has ensured a positive duration, so the bounds are in order. With 5000 ms, a request
    // for 7200 seeks to 5000 and one for -30 to 0.
    const double limited = std::clamp(milliseconds, 0.0, static_cast<double>(core->duration()));
    std::exception_ptr failure;
    try {
        co_await core->player->seek(std::llround(limited));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        core->reportError(messageOf(failure), g);
    }
}

void AudioPlaybackController::dispose() {
    if (core_->disposed) {
        return;
    }
    // Set before anything else, so that an event raised during the steps below no longer reaches
    // the callback. A second call, such as the destructor's, returns early.
    core_->disposed = true;
    ++core_->generation;
    core_->player->subscribe({});
    // Playback stops at once; a pending step finds the generation gone and does nothing. The
    // stop holds the core, so the player outlives it even when the controller goes first.
    auto stopping = [](std::shared_ptr<Core> core) -> Task<void> {
        // No caller waits for this stop, so a failure has nowhere to be reported and is swallowed.
        co_await swallow(core->player->stop());
    };
    spawn(stopping(core_), "audio stop");
    core_->onChange = nullptr;
}

AudioPlayerState AudioPlaybackController::playerState() const {
    return core_->player->state();
}
bool AudioPlaybackController::isBusy() const {
    return core_->busy();
}
bool AudioPlaybackController::isReady() const {
    return core_->ready();
}
std::int64_t AudioPlaybackController::durationMs() const {
    return core_->duration();
}
std::int64_t AudioPlaybackController::positionMs() const {
    // The duration is zero while loading or unknown, so the position is then zero too, whatever
    // the player says.
    return std::clamp<std::int64_t>(core_->player->positionMs(), 0, core_->duration());
}
bool AudioPlaybackController::canSeek() const {
    return isReady() && durationMs() > 0;
}
bool AudioPlaybackController::isUnavailable() const {
    // Also true before the first load and after one that resolved to nothing, since neither leaves
    // a source.
    return core_->error.has_value() || (!core_->loading && !core_->source);
}
bool AudioPlaybackController::isLoading() const {
    return core_->loading;
}
bool AudioPlaybackController::isDisposed() const {
    return core_->disposed;
}
const std::optional<ResolvedAudioPlaybackSource>& AudioPlaybackController::source() const {
    return core_->source;
}
const std::optional<std::string>& AudioPlaybackController::error() const {
    return core_->error;
}
void AudioPlaybackController::setOnChange(std::function<void()> onChange) {
    // Disposal has dropped the callback; refusing a new one keeps whatever it captures from being
    // held by the core.
    if (!core_->disposed) {
        core_->onChange = std::move(onChange);
    }
}

}  // namespace kestrova::media
