/*
 * Records from an audio source to a file through a GStreamer pipeline, driven by a phase that goes
 * from idle through starting, recording or paused, and finishing back to idle. Calls only request
 * a change; start and stop are answered later, when the bus reports the first sound, the end of
 * stream or an error, or when a time limit runs out. Those endings move the waiting callbacks out
 * and then tear the pipeline down, so each callback is answered once and finds the recorder idle.
 * Level readings arrive on the same bus and go to the subscribers.
 */
#include "audio_recording/gst_audio_recorder.h"

#include "common/main_loop.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cmath>

namespace kestrova::platform::plugin {

namespace {

constexpr std::chrono::milliseconds kDefaultLevelInterval{100};
// The floor for reported levels, in dB, and the starting value of each recording's maximum.
constexpr double kSilence = -160.0;
// Posted by the level element's first buffer: sound is flowing, the recording has begun.
constexpr const char* kFirstSound = "kestrova-first-sound";

PlatformError stateError(const char* message) {
    return {"invalid_state", message, 0};
}

// Finds out whether the source can be opened by bringing it to READY, which acquires the device
// without letting sound flow. It blocks, so it is called from a worker thread.
AudioAvailability probeSource(const std::string& factory) {
    GstPtr<GstElement> source(gst_element_factory_make(factory.c_str(), nullptr));
    if (!source) {
        return {false, "The audio source element \"" + factory + "\" is not installed"};
    }
    // A new element comes with a floating reference; sinking it turns that into the one the smart
    // pointer holds.
    gst_object_ref_sink(source.get());
    AudioAvailability answer{true, {}};
    if (gst_element_set_state(source.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        answer = {false, "The audio input could not be opened"};
    } else if (isPlaceholderSource(source.get())) {
        answer = {false, "No audio input device was found"};
    }
    // GStreamer requires an element to be back in NULL before its last reference goes, after a
    // failed open as well.
    gst_element_set_state(source.get(), GST_STATE_NULL);
    return answer;
}

// The loudest channel of one reading of the level element ("peak", in dB).
std::optional<double> loudestPeak(const GstStructure* structure) {
    const GValue* peaks = gst_structure_get_value(structure, "peak");
    if (!peaks)
        return std::nullopt;
    // Stays empty when no channel holds a double, so the caller can skip the reading instead of
    // reporting a false silence.
    std::optional<double> loudest;
    auto take = [&](const GValue* value) {
        if (!value || !G_VALUE_HOLDS_DOUBLE(value))
            return;
        const double db = g_value_get_double(value);
        if (!loudest || db > *loudest)
            loudest = db;
    };
    if (GST_VALUE_HOLDS_ARRAY(peaks)) {
        for (guint i = 0; i < gst_value_array_get_size(peaks); ++i) {
            take(gst_value_array_get_value(peaks, i));
        }
    } else if (G_VALUE_HOLDS_BOXED(peaks) &&
               g_strcmp0(G_VALUE_TYPE_NAME(peaks), "GValueArray") == 0) {
        // The level element still posts the older value-array type.
        auto* array = static_cast<GValueArray*>(g_value_get_boxed(peaks));
        for (guint i = 0; array && i < array->n_values; ++i)
            take(&array->values[i]);
    }
    return loudest;
}

}  // namespace

// State of the input probe, kept apart from the recorder so that the worker's reply can hold it
// weakly: if the recorder is gone by then, the reply does nothing.
struct GstAudioRecorder::Availability {
    bool running = false;
    std::vector<std::function<void(AudioAvailability)>> waiting;
};

GstAudioRecorder::GstAudioRecorder(Options options)
    : options_(std::move(options)), availability_(std::make_shared<Availability>()) {}

// Starting GStreamer reads its whole plug-in registry (tens of milliseconds): the plug-in is
// registered at every launch, so that waits for the recorder's first use.
const std::vector<AudioContainer>& GstAudioRecorder::containers() const {
    if (!containers_) {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        containers_ = availableContainers();
    }
    return *containers_;
}

GstAudioRecorder::~GstAudioRecorder() {
    teardown();
}

// Nothing is asked of the user or the system here; the answer is yes, and a missing or blocked
// input shows up in checkAvailability or start.
void GstAudioRecorder::hasPermission(std::function<void(bool)> callback) {
    deliver(std::move(callback), true);
}

// Answers whether recording can work, first by encoder and then by input. Callers that arrive
// during a probe join the waiting list and share its answer, so the device is opened once for all
// of them.
void GstAudioRecorder::checkAvailability(std::function<void(AudioAvailability)> callback) {
    if (containers().empty()) {
        deliver(std::move(callback), AudioAvailability{false, "No audio encoder is installed"});
        return;
    }
    availability_->waiting.push_back(std::move(callback));
    if (availability_->running)
        return;
    // Cleared by the posted reply, after the probe has returned. A later assignment to the worker
    // therefore joins a thread that has finished its slow part and does not stall on the sound
    // server.
    availability_->running = true;
    std::weak_ptr<Availability> weak = availability_;
    // Opening an input can wait on the sound server, so it is probed off the main loop.
    availabilityWorker_ = std::jthread([weak, factory = options_.sourceElement] {
        AudioAvailability answer = probeSource(factory);
        postToMain([weak, answer] {
            auto state = weak.lock();
            if (!state)
                return;
            state->running = false;
            // The list is moved out and running cleared before the calls, so a callback may ask
            // again and start a fresh probe without disturbing this loop.
            auto waiting = std::move(state->waiting);
            state->waiting.clear();
            for (auto& cb : waiting) {
                if (cb)
                    cb(answer);
            }
        });
    });
}

// Folds the inner phases into the public states. Finishing still reads as recording because the
// file is not complete, and starting reads as idle because no sound has come, although start
// already answers "busy" then.
RecorderState GstAudioRecorder::state() const {
    switch (phase_) {
        case Phase::recording:
        case Phase::finishing:
            return RecorderState::recording;
        case Phase::paused:
            return RecorderState::paused;
        case Phase::idle:
        case Phase::starting:
            return RecorderState::idle;
    }
    return RecorderState::idle;
}

// Only an outright failure is an error. An asynchronous change counts as success, and a later
// problem comes through the bus. The pipeline must exist.
PlatformStatus GstAudioRecorder::setPipelineState(GstState target, const char* what) {
    if (gst_element_set_state(pipeline_->pipeline.get(), target) == GST_STATE_CHANGE_FAILURE) {
        return PlatformError{"platform", std::string("Could not ") + what + " the recording", 0};
    }
    return platformOk();
}

// Checks the phase, the settings and the encoders before building anything, so those refusals
// leave the recorder untouched. After that the callback waits in startCallback_ until the first
// sound, an error, the time limit or a cancel answers it.
void GstAudioRecorder::start(RecordingConfig config, StartCallback callback) {
    if (phase_ != Phase::idle) {
        return deliver(std::move(callback), PlatformResult<RecordingStarted>(PlatformError{
                                                "busy", "A recording is already running", 0}));
    }
    if (auto reason = invalidConfigReason(config)) {
        return deliver(std::move(callback), PlatformResult<RecordingStarted>(
                                                PlatformError{"invalid_argument", *reason, 0}));
    }
    const std::vector<AudioContainer>& available = containers();
    if (available.empty()) {
        return deliver(std::move(callback),
                       PlatformResult<RecordingStarted>(
                           PlatformError{"unavailable", "No audio encoder is installed", 0}));
    }
    // The container the path asks for when it can be written, else the best one there is.
    AudioContainer container = available.front();
    if (auto wanted = containerForPath(config.path);
        wanted && std::find(available.begin(), available.end(), *wanted) != available.end()) {
        container = *wanted;
    }
    // The path is adjusted to the container really used, and this adjusted path is what the
    // callbacks report and what a cancel deletes.
    config.path = pathForContainer(config.path, container);

    auto built = buildRecordingPipeline(options_.sourceElement, config, container);
    if (!built) {
        return deliver(std::move(callback), PlatformResult<RecordingStarted>(built.error()));
    }
    pipeline_ = built.value();
    started_ = RecordingStarted{config.path, container};
    maxLevel_ = kSilence;
    applyLevelInterval();

    GstPtr<GstBus> bus(gst_element_get_bus(pipeline_->pipeline.get()));
    // The watch holds a plain pointer to this recorder, so teardown, which the destructor also
    // runs, has to remove it.
    busWatch_ = gst_bus_add_watch(bus.get(), onBusMessage, this);

    // Refuse to record a stand-in tone when no real input exists.
    if (gst_element_set_state(pipeline_->source, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE &&
        isPlaceholderSource(pipeline_->source)) {
        teardown();
        return deliver(std::move(callback),
                       PlatformResult<RecordingStarted>(
                           PlatformError{"unavailable", "No audio input device was found", 0}));
    }
    // Set before the pipeline runs, because the first-sound message is accepted in this phase
    // only.
    phase_ = Phase::starting;
    startCallback_ = std::move(callback);
    // A live pipeline reaches PLAYING before any sound has come, so "started" waits for the
    // first buffer; a stop can then never end a file that holds nothing.
    GstPtr<GstPad> pad(gst_element_get_static_pad(pipeline_->level, "sink"));
    // The probe runs on a streaming thread, so it touches no recorder state and posts a message
    // that the bus watch handles on the main loop. Removing itself after one buffer keeps it to
    // one message per recording.
    gst_pad_add_probe(
        pad.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer element) -> GstPadProbeReturn {
            gst_element_post_message(
                GST_ELEMENT(element),
                gst_message_new_application(GST_OBJECT(element),
                                            gst_structure_new_empty(kFirstSound)));
            return GST_PAD_PROBE_REMOVE;
        },
        pipeline_->level, nullptr);
    // Armed before PLAYING is requested, so a source that opens but stays silent without sending a
    // buffer still gets an answer.
    armTimeLimit(options_.startTimeLimit,
                 PlatformError{"timeout", "No sound came from the audio input", 0});
    if (auto status = setPipelineState(GST_STATE_PLAYING, "start"); !status) {
        // The bus may hold the reason; the error message handler answers with it.
        GstPtr<GstBus> failedBus(gst_element_get_bus(pipeline_->pipeline.get()));
        // The watch cannot run until this function returns to the main loop, so the error is taken
        // off the bus by hand. handleError then tears down and answers the start callback, which
        // is why only the other branch does so itself.
        if (GstMessage* error = gst_bus_pop_filtered(failedBus.get(), GST_MESSAGE_ERROR)) {
            handleError(error);
            gst_message_unref(error);
        } else {
            auto cb = std::move(startCallback_);
            teardown();
            deliver(std::move(cb), PlatformResult<RecordingStarted>(status.error()));
        }
    }
}

gboolean GstAudioRecorder::onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<GstAudioRecorder*>(data);
    // Once teardown has run there is no pipeline for a message to refer to.
    if (!self->pipeline_)
        return G_SOURCE_CONTINUE;
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR:
            self->handleError(message);
            break;
        case GST_MESSAGE_EOS:
            self->finishStopped();
            break;
        case GST_MESSAGE_APPLICATION:
            // The phase check drops a first-sound message that comes when no start is waiting.
            if (gst_message_has_name(message, kFirstSound) && self->phase_ == Phase::starting) {
                self->handleStarted();
            }
            break;
        case GST_MESSAGE_ELEMENT:
            // Other elements may post element messages too; only those of the level element carry
            // readings.
            if (GST_MESSAGE_SRC(message) == GST_OBJECT(self->pipeline_->level)) {
                self->handleLevel(gst_message_get_structure(message));
            }
            break;
        default:
            break;
    }
    return G_SOURCE_CONTINUE;
}

// Stops the start limit first; left running, it would later tear down a healthy recording.
void GstAudioRecorder::handleStarted() {
    if (timeout_) {
        g_source_remove(timeout_);
        timeout_ = 0;
    }
    phase_ = Phase::recording;
    // The phase is already recording here, so the callback may pause or stop at once.
    if (auto cb = std::move(startCallback_))
        cb(started_);
}

// Ends the recording whatever the phase. Callbacks and path are taken out before teardown, then
// whichever of start or stop was waiting gets the failure. The file is deleted only when start was
// still waiting; one that already holds sound stays on disk.
void GstAudioRecorder::handleError(GstMessage* message) {
    GError* raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    GErrorPtr error(raw);
    PlatformError failure{"platform",
                          std::string("Recording failed: ") +
                              (error && error->message ? error->message : "unknown error"),
                          error ? error->code : 0};
    auto startCb = std::move(startCallback_);
    auto stopCb = std::move(stopCallback_);
    const std::string path = started_.path;
    teardown();
    // A file that was never started properly is of no use to anyone.
    if (startCb)
        g_unlink(path.c_str());
    if (startCb)
        deliver(std::move(startCb), PlatformResult<RecordingStarted>(failure));
    if (stopCb)
        deliver(std::move(stopCb), PlatformResult<std::optional<std::string>>(failure));
}

void GstAudioRecorder::handleLevel(const GstStructure* structure) {
    if (phase_ != Phase::recording)
        return;
    auto peak = loudestPeak(structure);
    if (!peak)
        return;
    // Digital silence is minus infinity in dB, which becomes -160. Readings of -infinity, -20 and
    // -35 give current levels of -160, -20 and -35, with a maximum of -160, -20 and -20.
    const double current = std::isfinite(*peak) ? std::max(*peak, kSilence) : kSilence;
    maxLevel_ = std::max(maxLevel_, current);
    const AudioLevel level{current, maxLevel_};
    // Copied first, since a listener may subscribe or unsubscribe while being called and that
    // would change the map under the loop. One removed during the loop still gets this reading.
    std::vector<LevelListener> listeners;
    for (auto& entry : levels_->byId)
        listeners.push_back(entry.second.second);
    for (auto& listener : listeners)
        listener(level);
}

// Changes the phase only when the pipeline accepts, so after a failure the recorder still counts
// as recording and can be stopped. Level readings are ignored while paused.
void GstAudioRecorder::pause(StatusCallback callback) {
    if (phase_ != Phase::recording) {
        return deliver(std::move(callback), PlatformStatus(stateError("Nothing is recording")));
    }
    auto status = setPipelineState(GST_STATE_PAUSED, "pause");
    if (status)
        phase_ = Phase::paused;
    deliver(std::move(callback), status);
}

void GstAudioRecorder::resume(StatusCallback callback) {
    if (phase_ != Phase::paused) {
        return deliver(std::move(callback),
                       PlatformStatus(stateError("The recording is not paused")));
    }
    auto status = setPipelineState(GST_STATE_PLAYING, "resume");
    if (status)
        phase_ = Phase::recording;
    deliver(std::move(callback), status);
}

// Stopping an idle recorder is no error: it succeeds with no path. Otherwise the answer comes from
// finishStopped once the end of stream has passed through the pipeline, or from the time limit or
// an error.
void GstAudioRecorder::stop(StopCallback callback) {
    if (phase_ == Phase::idle) {
        return deliver(std::move(callback),
                       PlatformResult<std::optional<std::string>>(std::optional<std::string>()));
    }
    if (phase_ == Phase::starting || phase_ == Phase::finishing) {
        return deliver(std::move(callback), PlatformResult<std::optional<std::string>>(
                                                stateError("The recorder is busy starting or "
                                                           "finishing")));
    }
    // A paused live source sends nothing, the end of stream included, so it runs once more.
    if (phase_ == Phase::paused) {
        setPipelineState(GST_STATE_PLAYING, "resume");
    }
    // Phase, callback and time limit are in place before the event is sent, so the end-of-stream
    // message finds them ready.
    phase_ = Phase::finishing;
    stopCallback_ = std::move(callback);
    armTimeLimit(options_.finishTimeLimit,
                 PlatformError{"timeout", "Finishing the recording took too long", 0});
    // The event lets the encoder flush and the container write its closing data; going straight to
    // NULL could leave an incomplete file.
    gst_element_send_event(pipeline_->pipeline.get(), gst_event_new_eos());
}

// An end of stream outside the finishing phase was not asked for by stop and is ignored here.
void GstAudioRecorder::finishStopped() {
    if (phase_ != Phase::finishing)
        return;
    auto cb = std::move(stopCallback_);
    const std::string path = started_.path;
    // Taken down before the callback runs, so the file is closed when the caller gets its path and
    // a new recording can start from inside the callback.
    teardown();
    if (cb)
        cb(std::optional<std::string>(path));
}

// Works in every phase and deletes the file. A start or stop still waiting is answered with
// "cancelled" ahead of the cancel's own success; on an idle recorder nothing is deleted.
void GstAudioRecorder::cancel(StatusCallback callback) {
    if (phase_ == Phase::idle)
        return deliver(std::move(callback), platformOk());
    auto startCb = std::move(startCallback_);
    auto stopCb = std::move(stopCallback_);
    const std::string path = started_.path;
    teardown();
    g_unlink(path.c_str());
    const PlatformError cancelled{"cancelled", "The recording was cancelled", 0};
    if (startCb)
        deliver(std::move(startCb), PlatformResult<RecordingStarted>(cancelled));
    if (stopCb) {
        deliver(std::move(stopCb), PlatformResult<std::optional<std::string>>(cancelled));
    }
    deliver(std::move(callback), platformOk());
}

// Returns to idle from any phase and may be called repeatedly, as each handle is cleared once
// released. It leaves the waiting callbacks alone, so callers move them out first. The timer and
// the watch go before the pipeline, so neither can fire on one that is gone.
void GstAudioRecorder::teardown() {
    if (timeout_) {
        g_source_remove(timeout_);
        timeout_ = 0;
    }
    if (busWatch_) {
        g_source_remove(busWatch_);
        busWatch_ = 0;
    }
    if (pipeline_) {
        gst_element_set_state(pipeline_->pipeline.get(), GST_STATE_NULL);
        pipeline_.reset();
    }
    phase_ = Phase::idle;
}

// One timer serves both limits, as starting and finishing cannot overlap. When it fires it ends
// the recording and gives the error to whichever callback is waiting.
void GstAudioRecorder::armTimeLimit(std::chrono::milliseconds limit, PlatformError error) {
    struct Expiry {
        GstAudioRecorder* self;
        PlatformError error;
    };
    timeout_ = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(limit.count()),
        [](gpointer data) -> gboolean {
            auto* expiry = static_cast<Expiry*>(data);
            GstAudioRecorder* self = expiry->self;
            // GLib drops this source itself when the function returns G_SOURCE_REMOVE, so the id
            // is cleared to keep teardown from removing it as well.
            self->timeout_ = 0;
            auto startCb = std::move(self->startCallback_);
            auto stopCb = std::move(self->stopCallback_);
            const std::string path = self->started_.path;
            self->teardown();
            if (startCb) {
                // Only a start that timed out loses its file; after a finishing timeout what was
                // written stays.
                g_unlink(path.c_str());
                startCb(PlatformResult<RecordingStarted>(expiry->error));
            }
            if (stopCb)
                stopCb(PlatformResult<std::optional<std::string>>(expiry->error));
            return G_SOURCE_REMOVE;
        },
        std::make_unique<Expiry>(Expiry{this, std::move(error)}).release(),
        [](gpointer data) { std::unique_ptr<Expiry>(static_cast<Expiry*>(data)); });
}

// Adds a listener, which may be done before or during a recording. The subscription holds the list
// weakly, so ending it after the recorder has been destroyed does nothing.
Subscription GstAudioRecorder::onLevel(std::chrono::milliseconds interval, LevelListener listener) {
    const std::uint64_t id = levels_->nextId++;
    levels_->byId.emplace(id, std::make_pair(interval, std::move(listener)));
    applyLevelInterval();
    std::weak_ptr<LevelSubscriptions> weak = levels_;
    return Subscription([weak, id] {
        if (auto levels = weak.lock())
            levels->byId.erase(id);
    });
}

// The level element has one interval, so the shortest one asked for wins and all listeners hear
// every reading. Intervals of 250 and 50 ms give 50 ms, a lone 3 ms is raised to 10, and no
// listeners gives 100. Start calls this again because each pipeline has a new level element.
void GstAudioRecorder::applyLevelInterval() {
    if (!pipeline_)
        return;
    auto interval = kDefaultLevelInterval;
    if (!levels_->byId.empty()) {
        interval = std::chrono::milliseconds::max();
        for (auto& entry : levels_->byId)
            interval = std::min(interval, entry.second.first);
        interval = std::max(interval, std::chrono::milliseconds(10));
    }
    // The element takes nanoseconds: 50 ms becomes 50,000,000. The variable must be 64 bits wide,
    // since g_object_set reads its arguments by the property's type.
    const guint64 nanos = static_cast<guint64>(interval.count()) * GST_MSECOND;
    g_object_set(pipeline_->level, "interval", nanos, nullptr);
}

}  // namespace kestrova::platform::plugin
