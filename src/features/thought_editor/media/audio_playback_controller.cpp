#include "features/thought_editor/media/audio_playback_controller.h"

#include <gst/gst.h>

#include <algorithm>

namespace kestrova::media {

AudioPlaybackController::AudioPlaybackController() {
    if (!gst_is_initialized()) {
        gst_init(nullptr, nullptr);
    }
    playbin_ = gst_element_factory_make("playbin", nullptr);
    if (playbin_ == nullptr) {
        error_ = "Audio playback is not available";
        return;
    }
    gst_object_ref_sink(playbin_);
    // Audio only: a video sink would open a window for files that carry pictures.
    if (GstElement* fakeVideo = gst_element_factory_make("fakesink", nullptr)) {
        g_object_set(playbin_, "video-sink", fakeVideo, nullptr);
    }
    GstBus* bus = gst_element_get_bus(playbin_);
    busWatch_ = gst_bus_add_watch(bus, reinterpret_cast<GstBusFunc>(&onBusMessage), this);
    gst_object_unref(bus);
}

AudioPlaybackController::~AudioPlaybackController() {
    stopTicker();
    if (busWatch_ != 0) {
        g_source_remove(busWatch_);
    }
    if (playbin_ != nullptr) {
        gst_element_set_state(playbin_, GST_STATE_NULL);
        gst_object_unref(playbin_);
    }
}

void AudioPlaybackController::setSource(const std::string& path) {
    if (playbin_ == nullptr) {
        return;
    }
    gst_element_set_state(playbin_, GST_STATE_NULL);
    stopTicker();
    state_ = PlaybackState::stopped;
    durationMs_ = 0;
    error_.reset();
    source_.reset();
    if (!path.empty()) {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        if (uri != nullptr) {
            g_object_set(playbin_, "uri", uri, nullptr);
            g_free(uri);
            source_ = path;
            // Paused prerolls the file, which tells its duration without sound.
            gst_element_set_state(playbin_, GST_STATE_PAUSED);
        }
    }
    notify();
}

void AudioPlaybackController::play() {
    if (playbin_ == nullptr || !source_ || error_) {
        return;
    }
    if (state_ == PlaybackState::completed) {
        gst_element_seek_simple(playbin_, GST_FORMAT_TIME,
                                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH), 0);
    }
    gst_element_set_state(playbin_, GST_STATE_PLAYING);
    state_ = PlaybackState::playing;
    startTicker();
    notify();
}

void AudioPlaybackController::pause() {
    if (playbin_ == nullptr || state_ != PlaybackState::playing) {
        return;
    }
    gst_element_set_state(playbin_, GST_STATE_PAUSED);
    state_ = PlaybackState::paused;
    stopTicker();
    notify();
}

void AudioPlaybackController::stop() {
    if (playbin_ == nullptr) {
        return;
    }
    gst_element_set_state(playbin_, GST_STATE_PAUSED);
    gst_element_seek_simple(playbin_, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH), 0);
    state_ = PlaybackState::stopped;
    stopTicker();
    notify();
}

void AudioPlaybackController::seek(std::int64_t positionMs) {
    if (!canSeek()) {
        return;
    }
    const std::int64_t target = std::clamp<std::int64_t>(positionMs, 0, durationMs_);
    if (state_ == PlaybackState::completed) {
        state_ = PlaybackState::paused;
    }
    gst_element_seek_simple(playbin_, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            target * GST_MSECOND);
    notify();
}

void AudioPlaybackController::togglePlayPause() {
    if (state_ == PlaybackState::playing) {
        pause();
    } else {
        play();
    }
}

std::int64_t AudioPlaybackController::positionMs() const {
    if (state_ == PlaybackState::completed) {
        return durationMs_;
    }
    gint64 position = 0;
    if (playbin_ == nullptr || !gst_element_query_position(playbin_, GST_FORMAT_TIME, &position)) {
        return 0;
    }
    return std::clamp<std::int64_t>(position / GST_MSECOND, 0, durationMs_);
}

void AudioPlaybackController::readDuration() {
    gint64 duration = 0;
    if (playbin_ != nullptr && gst_element_query_duration(playbin_, GST_FORMAT_TIME, &duration) &&
        duration > 0) {
        durationMs_ = duration / GST_MSECOND;
    }
}

int AudioPlaybackController::onBusMessage(void*, void* raw, void* data) {
    auto* self = static_cast<AudioPlaybackController*>(data);
    auto* message = static_cast<GstMessage*>(raw);
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            self->readDuration();
            self->state_ = PlaybackState::completed;
            gst_element_set_state(self->playbin_, GST_STATE_PAUSED);
            self->stopTicker();
            self->notify();
            break;
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            self->error_ = error != nullptr ? error->message : "Playback failed";
            g_clear_error(&error);
            gst_element_set_state(self->playbin_, GST_STATE_NULL);
            self->state_ = PlaybackState::stopped;
            self->stopTicker();
            self->notify();
            break;
        }
        case GST_MESSAGE_DURATION_CHANGED:
        case GST_MESSAGE_ASYNC_DONE:
            self->readDuration();
            self->notify();
            break;
        default:
            break;
    }
    return G_SOURCE_CONTINUE;
}

void AudioPlaybackController::startTicker() {
    if (ticker_ != 0) {
        return;
    }
    ticker_ = g_timeout_add(
        200,
        [](gpointer data) -> gboolean {
            static_cast<AudioPlaybackController*>(data)->notify();
            return G_SOURCE_CONTINUE;
        },
        this);
}

void AudioPlaybackController::stopTicker() {
    if (ticker_ != 0) {
        g_source_remove(ticker_);
        ticker_ = 0;
    }
}

void AudioPlaybackController::notify() {
    if (onChange_) {
        onChange_();
    }
}

}  // namespace kestrova::media
