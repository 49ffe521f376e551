/*
 * Runs the image and voice flows as coroutines that move from busy to pending to saved or
 * discarded, with at most one item pending at a time. A flow sets its busy flag before its first
 * wait, which turns away overlapping calls, and publishes after changing state so the session and
 * listener see it. Because the controller can be destroyed during a wait, flows hold a weak
 * pointer to alive_ and check it before touching members again. A recording's file belongs first
 * to recordingFile_ and then to voice_, and whichever holds it is used to delete it.
 */
#include "features/composer/services/composer_media_controller.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "core/async/completer.h"
#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "core/platform/unique_fd.h"
#include "core/text/whitespace.h"
#include "document/document.h"
#include "features/composer/logic/composer_rules.h"

namespace kestrova::composer {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A type of its own lets stopRecording tell a missing answer from other failures and show a
// different message; startRecording treats it like any other exception.
class TimedOut : public std::runtime_error {
  public:
    TimedOut() : std::runtime_error("timed out") {}
};

// Waits for a platform answer, at most `limit`.
template <class T>
Task<platform::PlatformResult<T>> awaitAnswer(
    std::function<void(std::function<void(platform::PlatformResult<T>)>)> ask,
    std::chrono::milliseconds limit) {
    // The answer and the timer race for this one completer. Whichever comes second finds it
    // completed and does nothing, so a late platform answer is dropped. A timeout ends only the
    // wait; the platform is not told to stop.
    Completer<std::shared_ptr<platform::PlatformResult<T>>> done;
    ask([done](platform::PlatformResult<T> result) mutable {
        if (!done.isCompleted())
            done.complete(std::make_shared<platform::PlatformResult<T>>(std::move(result)));
    });
    Timer timeout = Timer::oneShot(limit, [done]() mutable {
        if (!done.isCompleted())
            done.completeError(std::make_exception_ptr(TimedOut()));
    });
    auto result = co_await done.future();
    co_return std::move(*result);
}

// There is no time limit here: voiceBusy_ stays set until the recorder calls back with its answer.
Task<bool> askPermission(std::shared_ptr<platform::AudioRecorder> recorder) {
    Completer<bool> done;
    recorder->hasPermission([done](bool granted) mutable { done.complete(granted); });
    co_return co_await done.future();
}

// A file that cannot be examined counts as 0 bytes, which tick takes as below the limit and
// stopRecording as an empty recording.
std::uint64_t fileSize(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// An empty private file for the recorder to write into, so the recording is never readable by
// others, whatever the umask.
void createPrivateFile(const fs::path& file) {
    // O_EXCL makes the open fail if the name already exists, so a recording never lands in a file
    // or symlink someone else put there.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        throw std::runtime_error("Could not create the recording file");
}

}  // namespace

fs::path privateRecordingFolder() {
    const fs::path folder = fs::path(g_get_user_cache_dir()) / "app.kestrova" / "voice-notes";
    // This also succeeds when the folder already exists and then leaves its mode as it was, so the
    // chmod after it is what brings an existing folder to 0700.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        throw std::runtime_error("Could not create the recording folder");
    ::chmod(folder.c_str(), 0700);
    return folder;
}

ComposerMediaController::ComposerMediaController(home::HomeCaptureSession& session,
                                                 ComposerMediaPorts ports)
    : session_(session), ports_(std::move(ports)) {
    // The session keeps a callback holding a raw this, so the destructor has to clear it. The
    // session is held by reference and must outlive the controller.
    session_.setMediaSaver([this](std::string text) { return save(std::move(text)); });
}

ComposerMediaController::~ComposerMediaController() {
    *alive_ = false;
    ++transcriptionRevision_;
    ++imageGeneration_;
    // The ticker and the level subscription both call back into this object, so they are stopped
    // before the rest is torn down.
    ticker_.cancel();
    levels_.reset();
    session_.setMediaSaver({});
    // The callback captures nothing, since it may run after the controller is gone.
    if (recording_ && ports_.recorder)
        ports_.recorder->cancel([](platform::PlatformStatus) {});
    if (!recordingFile_.empty())
        removeRecordingFile(recordingFile_);
    // A pending voice note that was never saved loses its recording along with the controller.
    if (voice_)
        removeRecordingFile(voice_->file);
    session_.setMediaState({});
}

// Sends a snapshot rather than a live view, so callers set all related fields first and publish
// afterwards. The session is updated before the listener runs, so a listener that looks at the
// session finds the new state.
void ComposerMediaController::publish() {
    home::MediaCaptureState state;
    state.recording = recording_;
    state.voiceBusy = voiceBusy_;
    state.voicePending = voice_.has_value();
    state.imagePending = image_.has_value();
    state.imageBusy = imageBusy_;
    session_.setMediaState(state);
    if (listener_)
        listener_();
}

void ComposerMediaController::message(const std::string& text, bool error) {
    session_.showMessage(text, error);
}

void ComposerMediaController::removeRecordingFile(const fs::path& file) {
    // The error code form keeps a failed removal from throwing. That matters in the destructor,
    // where an escaping exception would end the program.
    std::error_code ignored;
    fs::remove(file, ignored);
}

// A call while an image is loading or saving is ignored silently; an unfinished voice note or a
// pending image is answered with a message instead.
Task<void> ComposerMediaController::pickImage() {
    if (imageBusy_)
        co_return;
    if (recording_ || voice_ || voiceBusy_) {
        message(kSaveOrDiscardVoice, false);
        co_return;
    }
    if (image_) {
        message(kSaveOrDiscardImage, false);
        co_return;
    }
    imageBusy_ = true;
    publish();
    const std::weak_ptr<bool> alive = alive_;
    bool failed = false;
    try {
        // Without a picker this stays empty and is handled just like a cancelled pick.
        std::optional<PickedImageFile> picked;
        if (ports_.pickImage)
            picked = co_await ports_.pickImage();
        if (alive.expired())
            co_return;
        if (!picked) {
            imageBusy_ = false;
            publish();
            co_return;
        }
        // The limit itself is refused: 52,428,799 bytes pass, 52,428,800 do not. The size is the
        // one the picker reported, which is why the worker counts again.
        if (picked->size >= kMaxAttachmentBytes) {
            imageBusy_ = false;
            publish();
            message(kFileTooLarge, true);
            co_return;
        }
        // The job captures a copy of the path and not this, so it can finish even if the
        // controller is destroyed meanwhile.
        auto reading = runOnWorker([path = picked->path] {
            // The size was checked before; a file that grew since is refused here.
            std::vector<std::uint8_t> out;
            UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            if (fd.get() < 0)
                throw std::runtime_error("Picked image could not be opened");
            std::uint8_t buffer[1 << 16];
            for (;;) {
                const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
                if (n < 0)
                    throw std::runtime_error("Picked image could not be read");
                if (n == 0)
                    break;
                out.insert(out.end(), buffer, buffer + n);
                // Checked after each chunk, so memory holds less than one 64 KiB buffer beyond the
                // limit before the read is given up.
                if (out.size() >= kMaxAttachmentBytes)
                    throw std::runtime_error("Picked image is too large");
            }
            return out;
        });
        auto bytes = co_await std::move(reading);
        if (alive.expired())
            co_return;
        // This throw is caught below, so an empty file ends with the same message as an unreadable
        // one.
        if (bytes.empty())
            throw std::runtime_error("Picked image was empty");
        PendingImageThought pending;
        // The dimensions are optional: without them the image still becomes pending, and
        // saveImageNote leaves the intrinsic size unset. They must be read before the bytes are
        // moved away.
        if (ports_.imageSize) {
            if (auto size = ports_.imageSize(bytes)) {
                pending.width = size->width;
                pending.height = size->height;
            }
        }
        pending.bytes = std::move(bytes);
        pending.mimeType = picked->mimeType;
        pending.name = picked->name.empty() ? picked->path.filename().string() : picked->name;
        ++imageGeneration_;
        // The image is set and the busy flag cleared before one publish, so nobody sees a state
        // that is neither busy nor pending.
        image_ = std::move(pending);
        imageBusy_ = false;
        publish();
        if (ports_.focusField)
            ports_.focusField();
    } catch (const std::exception& e) {
        debugLog(std::string("⚠️ Failed to load the picked image: ") + e.what());
        failed = true;
    }
    // The exception may have arrived after the controller was destroyed, so members are touched
    // only while alive_ still exists.
    if (failed && !alive.expired()) {
        imageBusy_ = false;
        publish();
        message(kCouldNotLoadImage, true);
    }
}

void ComposerMediaController::discardPendingImage() {
    // The busy flag also covers a running save, so the image cannot be removed while saveImage
    // still needs it.
    if (imageBusy_)
        return;
    ++imageGeneration_;
    image_.reset();
    publish();
}

// One button drives the whole voice flow: it starts when nothing is pending, stops when recording,
// and otherwise asks the user to deal with the pending item. While a start, stop or save is under
// way it does nothing.
Task<void> ComposerMediaController::toggleVoiceRecording() {
    if (voiceBusy_)
        co_return;
    if (image_ || imageBusy_) {
        message(kSaveOrDiscardImage, false);
    } else if (recording_) {
        co_await stopRecording(nullptr);
    } else if (!voice_) {
        co_await startRecording();
    } else {
        message(kSaveOrDiscardVoice, false);
    }
}

Task<void> ComposerMediaController::startRecording() {
    voiceBusy_ = true;
    publish();
    const std::weak_ptr<bool> alive = alive_;
    bool failed = false;
    try {
        if (!ports_.recorder)
            throw std::runtime_error("No audio recorder");
        auto asking = askPermission(ports_.recorder);
        const bool granted = co_await std::move(asking);
        if (alive.expired())
            co_return;
        // Refusal is not treated as a failure: no file or timer exists yet, so only the busy flag
        // needs resetting.
        if (!granted) {
            voiceBusy_ = false;
            publish();
            message(kMicrophoneRequired, true);
            co_return;
        }
        const fs::path folder =
            ports_.recordingFolder ? ports_.recordingFolder() : privateRecordingFolder();
        gchar* uuid = g_uuid_string_random();
        const fs::path file = folder / ("voice-note-" + std::string(uuid) + ".m4a");
        g_free(uuid);
        createPrivateFile(file);
        // Set only once the file exists, so if creating it fails the clean-up below has nothing to
        // remove.
        recordingFile_ = file;
        level_ = {};
        recordingStartedAt_ = std::chrono::steady_clock::now();
        // Ticks and levels may arrive before the recorder has confirmed its start; tick and
        // onLevel drop them while recording_ is still false.
        ticker_ = Timer::periodic(200ms, [this] { tick(); });
        levels_ = ports_.recorder->onLevel(
            120ms, [this](platform::AudioLevel level) { onLevel(level.current); });
        platform::RecordingConfig config;
        config.path = file.string();
        auto recorder = ports_.recorder;
        // Named before the wait: temporaries inside a co_await expression are not safe here.
        std::function<void(
            std::function<void(platform::PlatformResult<platform::RecordingStarted>)>)>
            ask =
                [recorder, config](auto callback) { recorder->start(config, std::move(callback)); };
        auto starting = awaitAnswer<platform::RecordingStarted>(std::move(ask), 10s);
        auto started = co_await std::move(starting);
        if (alive.expired())
            co_return;
        // An error answer becomes an exception, so it shares one clean-up path with a timeout and
        // a missing recorder.
        if (!started)
            throw std::runtime_error(started.error().message);
        // From here the size guard and the clean-up follow the path the recorder reports, which
        // may differ from the one requested.
        recordingFile_ = started.value().path;
        recording_ = true;
        voiceBusy_ = false;
        publish();
    } catch (const std::exception& e) {
        debugLog(std::string("⚠️ Failed to start recording: ") + e.what());
        failed = true;
    }
    // Undoes whatever part of the start was reached and returns to idle; the steps are harmless
    // for parts that were never set up.
    if (failed && !alive.expired()) {
        ticker_.cancel();
        levels_.reset();
        if (!recordingFile_.empty())
            removeRecordingFile(recordingFile_);
        recordingFile_.clear();
        recording_ = false;
        voiceBusy_ = false;
        publish();
        message(kCouldNotStartRecording, true);
    }
}

// Refreshes the elapsed time and guards the size. Stopping at 50,331,648 bytes leaves 2,097,152
// below the attachment limit for what is still written before the recorder stops. Once
// stopRecording has cleared recording_, further ticks return at once, so a second stop is not
// spawned.
void ComposerMediaController::tick() {
    if (!recording_)
        return;
    // Measured from the start time on a monotonic clock, so late ticks add no drift and changes to
    // the system time have no effect.
    level_.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - recordingStartedAt_);
    if (listener_)
        listener_();
    // Stop before the file outgrows what a note may attach, rather than lose it at the end.
    if (!voiceBusy_ && fileSize(recordingFile_) >= kRecordingStopBytes)
        spawn(stopRecording(kRecordingNearLimit), "stop a long recording");
}

void ComposerMediaController::onLevel(double dbfs) {
    // Readings can still come in after a stop, because levels_ is released only once the recorder
    // has answered; they must not alter the finished waveform.
    if (!recording_)
        return;
    level_.samples = appendVoiceSample(level_.samples, voiceSampleFromLevel(dbfs));
    if (listener_)
        listener_();
}

// Reached from the toggle without a notice and from tick with one. Setting both flags before the
// wait freezes level_ and blocks toggling, discarding and saving until the file is settled. The
// duration kept is that of the last tick, so stopping 3.1 s in stores about 3.0 s.
Task<void> ComposerMediaController::stopRecording(const char* notice) {
    voiceBusy_ = true;
    recording_ = false;
    ticker_.cancel();
    publish();
    const std::weak_ptr<bool> alive = alive_;
    if (notice != nullptr)
        message(notice, false);
    // Serves as both the failure flag and the message to show, and is null on success.
    const char* failure = nullptr;
    try {
        auto recorder = ports_.recorder;
        std::function<void(
            std::function<void(platform::PlatformResult<std::optional<std::string>>)>)>
            ask = [recorder](auto callback) { recorder->stop(std::move(callback)); };
        auto stopping = awaitAnswer<std::optional<std::string>>(std::move(ask), 8s);
        auto stopped = co_await std::move(stopping);
        if (alive.expired())
            co_return;
        levels_.reset();
        // The order matters: the answer must be a success before its value is read, and the value
        // must hold a path before that is trimmed.
        if (!stopped || !stopped.value() || text::trim(*stopped.value()).empty())
            throw std::runtime_error("Recorder returned no audio path");
        const fs::path file = std::string(text::trim(*stopped.value()));
        // If the recorder finished in a different file, the earlier one is no longer needed and is
        // removed. The new path is stored at once so that a failure below deletes the right file.
        if (file != recordingFile_)
            removeRecordingFile(recordingFile_);
        recordingFile_ = file;
        ::chmod(file.c_str(), 0600);
        const std::uint64_t size = fileSize(file);
        if (size == 0)
            throw std::runtime_error("Recorded audio was empty");
        // Size can still pass the limit despite the guard in tick. This case has its own message,
        // so it cleans up here and returns instead of throwing.
        if (size >= kMaxAttachmentBytes) {
            removeRecordingFile(file);
            recordingFile_.clear();
            voiceBusy_ = false;
            level_ = {};
            publish();
            message(kFileTooLarge, true);
            co_return;
        }
        ++transcriptionRevision_;
        PendingVoiceThought pending;
        pending.file = file;
        pending.byteSize = size;
        pending.duration = level_.duration;
        pending.waveformSamples = level_.samples;
        voice_ = std::move(pending);
        // The file now belongs to voice_; clearing this leaves a single owner responsible for
        // deleting it.
        recordingFile_.clear();
        voiceBusy_ = false;
        publish();
        if (ports_.focusField)
            ports_.focusField();
        // Transcription only runs where a recogniser is available; here it never is, so the
        // voice note stays without a transcript.
        const std::string locale = ports_.locale ? ports_.locale() : "en-US";
        if (!ports_.transcription.checkAvailability(locale).isAvailable)
            co_return;
    } catch (const TimedOut&) {
        // This handler has to come before the one for std::exception, its base class, or the
        // timeout message would never be shown.
        failure = kRecordingTimedOut;
    } catch (const std::exception& e) {
        debugLog(std::string("⚠️ Failed to finish recording: ") + e.what());
        failure = kCouldNotFinishRecording;
    }
    if (failure != nullptr && !alive.expired()) {
        levels_.reset();
        if (!recordingFile_.empty())
            removeRecordingFile(recordingFile_);
        recordingFile_.clear();
        voiceBusy_ = false;
        voice_.reset();
        level_ = {};
        publish();
        message(failure, true);
    }
}

void ComposerMediaController::discardPendingVoice() {
    // saveVoice reads voice_ again after its wait, so discarding during a save would leave it with
    // an empty optional.
    if (voiceBusy_)
        return;
    ++transcriptionRevision_;
    if (voice_)
        removeRecordingFile(voice_->file);
    voice_.reset();
    level_ = {};
    publish();
}

// At most one of the two is set, so the order of the tests does not matter; with neither, the call
// does nothing.
Task<void> ComposerMediaController::save(std::string trimmedText) {
    if (voice_) {
        co_await saveVoice(std::move(trimmedText));
    } else if (image_) {
        co_await saveImage(std::move(trimmedText));
    }
}

Task<void> ComposerMediaController::saveImage(std::string text) {
    if (imageBusy_ || !image_)
        co_return;
    // The reminder and the capture fields are read before the wait, so changes made in the
    // composer during the save do not affect this note.
    const bool hadReminder = session_.toggles().reminderAt.has_value();
    const auto fields = session_.captureFields();
    imageBusy_ = true;
    publish();
    const std::weak_ptr<bool> alive = alive_;
    bool failed = false;
    try {
        // The pending image stays in place until the save has succeeded, so after a failure the
        // user still has it and can submit again.
        auto saving = saveImageNote(ports_.deps, text, fields, *image_);
        (void)co_await std::move(saving);
    } catch (const std::exception& e) {
        debugLog(std::string("⚠️ Failed to save the image note: ") + e.what());
        failed = true;
    }
    if (alive.expired())
        co_return;
    imageBusy_ = false;
    if (failed) {
        publish();
        message(kCouldNotSaveImage, true);
        co_return;
    }
    ++imageGeneration_;
    image_.reset();
    publish();
    // Runs only after a successful save, with the pending image already cleared and published.
    co_await session_.finishMediaCapture(hadReminder);
}

Task<void> ComposerMediaController::saveVoice(std::string text) {
    if (voiceBusy_ || !voice_)
        co_return;
    const bool hadReminder = session_.toggles().reminderAt.has_value();
    const auto fields = session_.captureFields();
    ++transcriptionRevision_;
    voiceBusy_ = true;
    publish();
    const std::weak_ptr<bool> alive = alive_;
    bool failed = false;
    try {
        auto saving = saveVoiceNote(ports_.deps, text, fields, *voice_);
        (void)co_await std::move(saving);
    } catch (const std::exception& e) {
        debugLog(std::string("⚠️ Failed to save the voice note: ") + e.what());
        failed = true;
    }
    if (alive.expired())
        co_return;
    voiceBusy_ = false;
    if (failed) {
        publish();
        message(kCouldNotSaveVoice, true);
        co_return;
    }
    // The recording is deleted only now, when saveVoiceNote has copied it into the store; after a
    // failed save it remains for another try.
    removeRecordingFile(voice_->file);
    voice_.reset();
    level_ = {};
    publish();
    co_await session_.finishMediaCapture(hadReminder);
}

}  // namespace kestrova::composer
