// The audio player over GStreamer's playbin. Bus messages arrive on the main loop; a source
// counts as loaded once the pipeline has prerolled (paused), which also tells its duration.
#include <gst/gst.h>

#include <algorithm>
#include <stdexcept>

#include "core/async/completer.h"
#include "features/thought_editor/media/audio_player.h"

namespace kestrova::media {
namespace {

// Five position events a second while playing.
constexpr unsigned kPositionIntervalMs = 200;

// A null playbin_ means that GStreamer could not make the element: construction still succeeds,
// and requirePlayer throws on the first real use. The bus watch and the ticker hold a raw `this`,
// so both must be gone before the object is.
class GstAudioPlayer final : public AudioPlayer {
  public:
    GstAudioPlayer() {
        if (!gst_is_initialized()) {
            gst_init(nullptr, nullptr);
        }
        playbin_ = gst_element_factory_make("playbin", nullptr);
        if (playbin_ == nullptr) {
            return;
        }
        // The factory returns a floating reference; sinking it makes this object an owner, matched
        // by the unref in the destructor.
        gst_object_ref_sink(playbin_);
        // Audio only: a video sink would open a window for files that carry pictures.
        if (GstElement* fakeVideo = gst_element_factory_make("fakesink", nullptr)) {
            g_object_set(playbin_, "video-sink", fakeVideo, nullptr);
        }
        GstBus* bus = gst_element_get_bus(playbin_);
        busWatch_ = gst_bus_add_watch(bus, &GstAudioPlayer::onBusMessage, this);
        // The pipeline keeps its own reference to the bus, so this one can go once the watch is
        // set.
        gst_object_unref(bus);
    }

    // A load still waiting ends with an error instead of hanging. The pipeline must reach NULL
    // before its last reference is dropped.
    ~GstAudioPlayer() override {
        stopTicker();
        failPending("The audio player was closed");
        if (busWatch_ != 0) {
            g_source_remove(busWatch_);
        }
        if (playbin_ != nullptr) {
            gst_element_set_state(playbin_, GST_STATE_NULL);
            gst_object_unref(playbin_);
        }
    }

    Task<void> setFilePath(std::string path) override {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        if (uri == nullptr) {
            throw std::invalid_argument("Not a file path: " + path);
        }
        std::string text(uri);
        g_free(uri);
        co_await setUri(std::move(text));
    }

    Task<void> setUrl(std::string address) override {
        // Tests the syntax only; an address that cannot be reached fails later, through the bus.
        if (!g_uri_is_valid(address.c_str(), G_URI_FLAGS_NONE, nullptr)) {
            throw std::invalid_argument("Not an audio address");
        }
        co_await setUri(std::move(address));
    }

    Task<void> play() override {
        requirePlayer();
        // Only an immediate failure throws here. The change may finish later, and an error on the
        // way arrives as a bus message.
        if (gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            throw std::runtime_error("Playback failed");
        }
        setState({true, AudioProcessingState::ready});
        startTicker();
        co_return;
    }

    Task<void> pause() override {
        requirePlayer();
        gst_element_set_state(playbin_, GST_STATE_PAUSED);
        stopTicker();
        // The processing state is kept, so a pause during buffering still shows as buffering.
        setState({false, state_.processing});
        co_return;
    }

    // Works without a playbin as well, so it can be called in any state; a load still waiting
    // fails here.
    Task<void> stop() override {
        if (playbin_ != nullptr) {
            gst_element_set_state(playbin_, GST_STATE_NULL);
        }
        stopTicker();
        failPending("The source was replaced");
        duration_.reset();
        setState({false, AudioProcessingState::idle});
        co_return;
    }

    Task<void> seek(std::int64_t positionMs) override {
        requirePlayer();
        // Flushing drops queued sound so that the jump is heard at once, and the accurate flag
        // lands on the position itself rather than a nearby key frame. GStreamer counts
        // nanoseconds: 1500 ms becomes 1,500,000,000, and a negative position becomes 0.
        if (!gst_element_seek_simple(
                playbin_, GST_FORMAT_TIME,
                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                std::max<std::int64_t>(0, positionMs) * GST_MSECOND)) {
            throw std::runtime_error("Seeking failed");
        }
        // Leaving `completed` matters because positionMs() reports the full duration for as long
        // as that state lasts.
        if (state_.processing == AudioProcessingState::completed) {
            setState({state_.playing, AudioProcessingState::ready});
        }
        // Reported directly, since the ticker is stopped while paused and listeners would not hear
        // of the move.
        if (events_.onPosition) {
            events_.onPosition(positionMs);
        }
        co_return;
    }

    AudioPlayerState state() const override { return state_; }
    std::optional<std::int64_t> durationMs() const override { return duration_; }

    std::int64_t positionMs() const override {
        if (state_.processing == AudioProcessingState::completed) {
            return duration_.value_or(0);
        }
        gint64 position = 0;
        // Without a player, or while the pipeline cannot yet answer, the position is 0.
        if (playbin_ == nullptr ||
            !gst_element_query_position(playbin_, GST_FORMAT_TIME, &position)) {
            return 0;
        }
        return std::max<std::int64_t>(0, position / GST_MSECOND);
    }

    // Replaces the earlier callbacks; there is one set of listeners at a time.
    void subscribe(AudioPlayerEvents events) override { events_ = std::move(events); }

  private:
    void requirePlayer() const {
        if (playbin_ == nullptr) {
            throw std::runtime_error("Audio playback is not available");
        }
    }

    Task<void> setUri(std::string uri) {
        requirePlayer();
        // Down to NULL first, so that the old source is let go and the new uri is taken up by the
        // next start.
        gst_element_set_state(playbin_, GST_STATE_NULL);
        // The earlier waiter must be failed before pending_ is overwritten below, or it would
        // never finish.
        failPending("The source was replaced");
        duration_.reset();
        g_object_set(playbin_, "uri", uri.c_str(), nullptr);
        setState({false, AudioProcessingState::loading});
        Completer<void> loaded;
        // The bus handler completes the copy in pending_ while this coroutine waits on its own
        // `loaded`. It is set before the state change, so an immediate failure reaches the
        // co_await in the same way as one from the bus.
        pending_ = loaded;
        // Paused prerolls the file, which tells its duration without sound.
        if (gst_element_set_state(playbin_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
            failPending("The audio could not be opened");
        }
        co_await loaded.future();
    }

    void failPending(const char* message) {
        if (pending_) {
            // Moved out and cleared before completing, so code that runs on completion finds
            // pending_ empty and can start a new load.
            auto pending = std::move(*pending_);
            pending_.reset();
            pending.completeError(std::make_exception_ptr(std::runtime_error(message)));
        }
    }

    void setState(AudioPlayerState state) {
        if (state == state_) {
            return;
        }
        // Stored before the callback, so a listener that calls state() sees the new value. An
        // unchanged state is not reported.
        state_ = state;
        if (events_.onState) {
            events_.onState(state_);
        }
    }

    void readDuration() {
        gint64 duration = 0;
        // An unknown or zero duration leaves the last value alone; 2,500,000,000 ns is kept as
        // 2500 ms.
        if (gst_element_query_duration(playbin_, GST_FORMAT_TIME, &duration) && duration > 0) {
            duration_ = duration / GST_MSECOND;
            if (events_.onDuration) {
                events_.onDuration(duration_);
            }
        }
    }

    static gboolean onBusMessage(GstBus*, GstMessage* message, gpointer data) {
        static_cast<GstAudioPlayer*>(data)->handle(message);
        // Keeps the watch installed; any other answer would end all later messages.
        return G_SOURCE_CONTINUE;
    }

    void handle(GstMessage* message) {
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ASYNC_DONE:
                // This message also follows a flushing seek, hence the tests for `loading` and
                // pending_. The duration is read first so that whoever awaited the load already
                // finds it.
                readDuration();
                if (state_.processing == AudioProcessingState::loading) {
                    setState({state_.playing, AudioProcessingState::ready});
                }
                if (pending_) {
                    auto pending = std::move(*pending_);
                    pending_.reset();
                    pending.complete();
                }
                break;
            case GST_MESSAGE_DURATION_CHANGED:
                readDuration();
                break;
            case GST_MESSAGE_BUFFERING: {
                gint percent = 100;
                gst_message_parse_buffering(message, &percent);
                // While loading, buffering messages change nothing, so `loading` lasts until the
                // preroll is done. Afterwards 40 percent means buffering and 100 means ready.
                if (state_.processing != AudioProcessingState::loading) {
                    setState({state_.playing, percent < 100 ? AudioProcessingState::buffering
                                                            : AudioProcessingState::ready});
                }
                break;
            }
            case GST_MESSAGE_EOS:
                // positionMs() answers with the duration once completed, so it is refreshed first.
                readDuration();
                // Paused at the end, so that a seek does not start playing by itself.
                gst_element_set_state(playbin_, GST_STATE_PAUSED);
                stopTicker();
                setState({false, AudioProcessingState::completed});
                break;
            case GST_MESSAGE_ERROR: {
                GError* error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                // Copied before the error is freed on the next line.
                const std::string text = error != nullptr ? error->message : "Playback failed";
                g_clear_error(&error);
                gst_element_set_state(playbin_, GST_STATE_NULL);
                stopTicker();
                setState({false, AudioProcessingState::idle});
                // A failed load is told to its waiter alone; onError is for failures with no load
                // waiting.
                if (pending_) {
                    failPending(text.c_str());
                } else if (events_.onError) {
                    events_.onError(text);
                }
                break;
            }
            default:
                break;
        }
    }

    void startTicker() {
        // A second timer would overwrite the id of the first, which could then no longer be
        // removed.
        if (ticker_ != 0) {
            return;
        }
        ticker_ = g_timeout_add(
            kPositionIntervalMs,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<GstAudioPlayer*>(data);
                if (self->events_.onPosition) {
                    self->events_.onPosition(self->positionMs());
                }
                return G_SOURCE_CONTINUE;
            },
            this);
    }

    void stopTicker() {
        if (ticker_ != 0) {
            g_source_remove(ticker_);
            // Zero means no timer, as GLib never hands out that id; it also keeps a source from
            // being removed twice.
            ticker_ = 0;
        }
    }

    GstElement* playbin_ = nullptr;
    unsigned busWatch_ = 0;
    unsigned ticker_ = 0;
    AudioPlayerState state_;
    std::optional<std::int64_t> duration_;
    // Set from the start of a load until its success, failure or replacement.
    std::optional<Completer<void>> pending_;
    AudioPlayerEvents events_;
};

}  // namespace

std::unique_ptr<AudioPlayer> makeGstAudioPlayer() {
    return std::make_unique<GstAudioPlayer>();
}

}  // namespace kestrova::media
